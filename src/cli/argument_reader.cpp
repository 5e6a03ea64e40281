#include "cli/argument_reader.h"

#include "cli/output.h"
#include "cli/password_prompt.h"
#include "cli/usage_error.h"
#include "core/crawler/page_fetcher.h"
#include "core/error.h"
#include "core/net/http_client.h"
#include "core/net/request_session.h"
#include "core/text/list_file.h"

#include <QRegularExpression>
#include <QUrl>

#include <climits>

namespace pellucor::cli {

void ReadArguments(
    const QStringList &arguments, const std::function<void(const QString &)> &onOperand,
    const std::function<bool(const QString &name, const OptionValue &value)> &onOption) {
    bool operandsOnly = false;
    for (qsizetype next = 0; next < arguments.size();) {
        const QString argument = arguments.at(next++);
        if (operandsOnly || !argument.startsWith(QLatin1Char('-')) ||
            argument == QLatin1String("-")) {
            onOperand(argument);
            continue;
        }
        if (argument == QLatin1String("--")) {
            operandsOnly = true;
            continue;
        }
        const qsizetype equals =
            argument.startsWith(QLatin1String("--")) ? argument.indexOf(QLatin1Char('=')) : -1;
        const QString name = equals > 0 ? argument.left(equals) : argument;
        const OptionValue value = [&]() -> QString {
            if (equals > 0)
                return argument.mid(equals + 1);
            if (next >= arguments.size())
                throw UsageError(QStringLiteral("Option %1 needs a value.").arg(name));
            return arguments.at(next++);
        };
        if (!onOption(name, value))
            throw UsageError(QStringLiteral("Unknown option %1.").arg(argument));
    }
}

bool ReadRequestOption(const QString &name, const OptionValue &value, CrawlOptions &options) {
    if (name == QLatin1String("--connect-timeout"))
        options.ConnectionTimeout = int(ReadInteger(name, value(), 0, INT_MAX));
    else if (name == QLatin1String("--response-timeout"))
        options.ResponseTimeout = int(ReadInteger(name, value(), 0, INT_MAX));
    else if (name == QLatin1String("--agent"))
        options.Agent = value();
    else if (name == QLatin1String("--ca-file"))
        NetSettings::setExtraCaFile(value());
    else if (name == QLatin1String("--min-speed")) {
        // BYTES or BYTES/SECONDS: slower than that fails as timed out; 0 turns the floor off.
        const QStringList parts = value().split(QLatin1Char('/'));
        if (parts.size() > 2)
            throw UsageError(QStringLiteral("--min-speed takes BYTES or BYTES/SECONDS."));
        options.MinimumSpeed = int(ReadInteger(name, parts.at(0), 0, INT_MAX));
        if (parts.size() == 2)
            options.MinimumSpeedSeconds = int(ReadInteger(name, parts.at(1), 1, 86400));
    } else if (name == QLatin1String("--cookies"))
        options.CookiesFile = value();
    else if (name == QLatin1String("--cookie-jar"))
        options.CookieJarFile = value();
    else if (name == QLatin1String("--proxy"))
        options.Proxy = value().trimmed();
    else if (name == QLatin1String("--header")) {
        const QString line = value();
        try {
            CheckHeaderLine(line);
        } catch (const Error &error) {
            throw UsageError(error.message());
        }
        options.Headers.append(line);
    } else if (name == QLatin1String("--user")) {
        const QString user = value();
        if (user.isEmpty() || user.contains(QLatin1Char(':')))
            throw UsageError(QStringLiteral("--user takes a user name; the password is asked "
                                            "for on the terminal."));
        options.Credentials = std::make_shared<HttpCredentials>(HttpCredentials{user, {}, {}});
    } else if (name == QLatin1String("--netrc"))
        options.UseNetrc = true;
    else if (name == QLatin1String("--delay"))
        options.DelayMs = int(ReadInteger(name, value(), 0, 3600 * 1000));
    else if (name == QLatin1String("--delay-spread"))
        options.DelaySpread = true;
    else
        return false;
    return true;
}

QString RequestOptionsUsage() {
    return QStringLiteral(
        "  --cookies FILE               send the cookies of FILE (Netscape cookies.txt, as\n"
        "                               browsers' export extensions write it); cookies the\n"
        "                               sites set are kept for the run only\n"
        "  --cookie-jar FILE            at the end, write the run's cookies to FILE\n"
        "  --proxy URL                  send every request through this proxy (https with\n"
        "                               CONNECT); \"none\": no proxy (default: the\n"
        "                               environment's http_proxy, https_proxy, no_proxy)\n"
        "  --header \"NAME: VALUE\"       send this header with every request (repeatable);\n"
        "                               Authorization and Cookie only to the host asked\n"
        "  --user NAME                  sign in as NAME (HTTP Basic or Digest); the password\n"
        "                               is asked for on the terminal, and both go only to the\n"
        "                               start URLs' hosts, never over http after https\n"
        "  --netrc                      sign in with the credentials of ~/.netrc, by the same\n"
        "                               rules\n"
        "  --delay MS                   at least MS between two requests to one host (pages,\n"
        "                               probes, downloads; default: 0)\n"
        "  --delay-spread               each such pause drawn between half and one and a half\n"
        "                               times MS\n");
}

void StartSession(CrawlOptions &options, const QStringList &startUrls) {
    if (options.Credentials && options.Credentials->password.isEmpty()) {
        auto credentials = std::make_shared<HttpCredentials>(*options.Credentials);
        for (const QString &url : startUrls) {
            QString address = url.trimmed();
            if (!address.contains(QLatin1String("://")))
                address.prepend(QLatin1String("http://"));
            const QString host = QUrl(address).host().toLower();
            if (!host.isEmpty() && !credentials->hosts.contains(host))
                credentials->hosts.append(host);
        }
        credentials->password = AskPassword(credentials->user);
        options.Credentials = std::move(credentials);
    }
    try {
        if (!options.CookieJarFile.isEmpty())
            CheckListFileWritable(options.CookieJarFile);
        StartRequestSession(options);
    } catch (const Error &error) {
        throw UsageError(error.message());
    }
}

bool SaveCookieJar(const CrawlOptions &options) {
    if (options.CookieJarFile.isEmpty() || !options.Session)
        return true;
    try {
        options.Session->saveCookies(options.CookieJarFile);
        return true;
    } catch (const Error &error) {
        PrintError(error.message() + QLatin1Char('\n'));
        return false;
    }
}

bool WantsHelp(const QStringList &arguments) {
    for (const QString &argument : arguments) {
        if (argument == QLatin1String("--"))
            return false;
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h"))
            return true;
    }
    return false;
}

ScopeMode ReadScope(const QString &text) {
    if (text == QLatin1String("domain"))
        return ScopeMode::DomainNameOnly;
    if (text == QLatin1String("subdomain"))
        return ScopeMode::SubdomainNameOnly;
    if (text == QLatin1String("all"))
        return ScopeMode::AllDomainNames;
    throw UsageError(QStringLiteral("Unknown scope '%1': use domain, subdomain or all.").arg(text));
}

void CheckStartAddress(const QString &address) {
    static const QRegularExpression scheme(QStringLiteral("^\\s*([A-Za-z][A-Za-z0-9+.-]*):"));
    const QRegularExpressionMatch match = scheme.match(address);
    if (!match.hasMatch())
        return; // "host.test/page": "http://" goes in front
    const QString name = match.captured(1).toLower();
    // "host.test:8080/" is a host and port, not a scheme.
    const bool hasSlashes = address.mid(match.capturedEnd()).startsWith(QLatin1String("//"));
    if (name != QLatin1String("http") && name != QLatin1String("https") &&
        (hasSlashes || name == QLatin1String("file") || name == QLatin1String("mailto")))
        throw UsageError(
            QStringLiteral("Unsupported start address '%1': use http or https.").arg(address));
}

bool IsStandardStream(const QString &path) {
    return path == QLatin1String("-");
}

qint64 ReadInteger(const QString &option, const QString &text, qint64 min, qint64 max) {
    bool ok = false;
    const qint64 number = text.toLongLong(&ok, 10);
    if (!ok)
        throw UsageError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    if (number < min || number > max)
        throw UsageError(
            QStringLiteral("%1 must lie between %2 and %3.").arg(option).arg(min).arg(max));
    return number;
}

} // namespace pellucor::cli
