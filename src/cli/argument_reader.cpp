/*
 * Turns the words of the command line into CrawlOptions and then into a request session. The
 * option tables hold setters that capture the caller's CrawlOptions by reference, so that object
 * must outlive the table, and a value lands in it when its row's setter runs. Values are checked
 * on the way in, and a bad one raises UsageError, which RunCommandLine answers with the help while
 * arguments are being read. StartSession comes after the reading, because it works from the
 * credentials and file names the setters left; SaveCookieJar does nothing until the options hold a
 * Session.
 */
#include "cli/argument_reader.h"

#include "cli/output.h"
#include "cli/password_prompt.h"
#include "cli/usage_error.h"
#include "core/error.h"
#include "core/net/http_client.h"
#include "core/net/request_options.h"
#include "core/net/request_session.h"
#include "core/options/defaults.h"
#include "core/text/list_file.h"

#include <QRegularExpression>
#include <QUrl>

#include <climits>

namespace pellucor::cli {

// The setter of --ca-file is the odd one out: it calls NetSettings directly and leaves options
// untouched, so its effect does not travel with a copy of the options.
OptionTable TransferOptionTable(CrawlOptions &options) {
    return {
        IntegerOption(QStringLiteral("--connect-timeout"), QStringLiteral("MS"),
                      QStringLiteral("(default: 5000)"), 0, INT_MAX,
                      [&options](qint64 ms) { options.ConnectionTimeout = static_cast<int>(ms); }),
        IntegerOption(QStringLiteral("--response-timeout"), QStringLiteral("MS"),
                      QStringLiteral("(default: 5000)"), 0, INT_MAX,
                      [&options](qint64 ms) { options.ResponseTimeout = static_cast<int>(ms); }),
        Valued(QStringLiteral("--agent"), QStringLiteral("TEXT"),
               QStringLiteral("(default: the first preset)"),
               [&options](const QString &agent) { options.Agent = agent; }),
        Valued(
            QStringLiteral("--min-speed"), QStringLiteral("BYTES[/SECONDS]"),
            QStringLiteral("a transfer slower than that fails as timed out\n"
                           "(default: 100/60; 0 turns it off)"),
            [&options](const QString &value) {
                // BYTES or BYTES/SECONDS: 0 turns the floor off.
                const QString name = QStringLiteral("--min-speed");
                // Splitting keeps empty parts, so there is at least one: "100/60" gives two, "500"
                // one, and "" or "100/" an empty part that ReadInteger refuses as no integer.
                const QStringList parts = value.split(QLatin1Char('/'));
                if (parts.size() > 2)
                    throw UsageError(QStringLiteral("--min-speed takes BYTES or BYTES/SECONDS."));
                options.MinimumSpeed = static_cast<int>(ReadInteger(name, parts.at(0), 0, INT_MAX));
                // Without a second part MinimumSpeedSeconds keeps the value it had, so "500"
                // changes the speed alone. A period starts at 1, so "100/0" is refused although
                // "0" is a valid speed.
                if (parts.size() == 2)
                    options.MinimumSpeedSeconds =
                        static_cast<int>(ReadInteger(name, parts.at(1), 1, 86400));
            }),
        Valued(QStringLiteral("--ca-file"), QStringLiteral("FILE"),
               QStringLiteral("trust this CA besides the system's roots"),
               [](const QString &file) { NetSettings::setExtraCaFile(file); }),
    };
}

OptionTable SessionOptionTable(CrawlOptions &options) {
    return {
        Valued(QStringLiteral("--cookies"), QStringLiteral("FILE"),
               QStringLiteral("send the cookies of FILE (Netscape cookies.txt, as\n"
                              "browsers' export extensions write it); cookies the\n"
                              "sites set are kept for the run only"),
               [&options](const QString &file) { options.CookiesFile = file; }),
        Valued(QStringLiteral("--cookie-jar"), QStringLiteral("FILE"),
               QStringLiteral("at the end, write the run's cookies to FILE"),
               [&options](const QString &file) { options.CookieJarFile = file; }),
        Valued(QStringLiteral("--proxy"), QStringLiteral("URL"),
               QStringLiteral("send every request through this proxy (https with\n"
                              "CONNECT); \"none\": no proxy (default: the\n"
                              "environment's http_proxy, https_proxy, no_proxy)"),
               [&options](const QString &proxy) { options.Proxy = proxy.trimmed(); }),
        Valued(QStringLiteral("--header"), QStringLiteral("\"NAME: VALUE\""),
               QStringLiteral("send this header with every request (repeatable);\n"
                              "Authorization and Cookie only to the host asked"),
               [&options](const QString &line) {
                   // RunCommandLine catches UsageError around the reading of arguments, so the
                   // Error of a malformed header is turned into one here to be shown with the
                   // help.
                   try {
                       CheckHeaderLine(line);
                   } catch (const Error &error) {
                       throw UsageError(error.message());
                   }
                   // Appending is what makes the option repeatable: headers pile up in the order
                   // typed, and a line gets here only once it has passed the check.
                   options.Headers.append(line);
               }),
        Valued(QStringLiteral("--user"), QStringLiteral("NAME"),
               QStringLiteral("sign in as NAME (HTTP Basic or Digest); the password\n"
                              "is asked for on the terminal, and both go only to the\n"
                              "start URLs' hosts, never over http after https"),
               [&options](const QString &user) {
                   // HTTP Basic joins name and password with a colon, so a name holding one could
                   // not be told apart from its password. This also stops "name:password" from
                   // being taken as a name.
                   if (user.isEmpty() || user.contains(QLatin1Char(':')))
                       throw UsageError(QStringLiteral("--user takes a user name; the password "
                                                       "is asked for on the terminal."));
                   // The password stays empty here, which is how StartSession knows that it still
                   // has to ask. Each --user makes a new object, so the last one given wins.
                   options.Credentials =
                       std::make_shared<HttpCredentials>(HttpCredentials{user, {}, {}});
               }),
        Flag(QStringLiteral("--netrc"),
             QStringLiteral("sign in with the credentials of ~/.netrc, by the same\nrules"),
             [&options] { options.UseNetrc = true; }),
        IntegerOption(QStringLiteral("--delay"), QStringLiteral("MS"),
                      QStringLiteral("at least MS between two requests to one host (pages,\n"
                                     "probes, downloads; default: 0)"),
                      0, 3600 * 1000,
                      [&options](qint64 ms) { options.DelayMs = static_cast<int>(ms); }),
        Flag(QStringLiteral("--delay-spread"),
             QStringLiteral("each such pause drawn between half and one and a half\n"
                            "times MS"),
             [&options] { options.DelaySpread = true; }),
    };
}

Option IntegerOption(const QString &longName, const QString &placeholder, const QString &help,
                     qint64 min, qint64 max, const std::function<void(qint64)> &set) {
    // The lambda keeps copies of the name, the bounds and set, since it runs after this call has
    // returned. The name is there for ReadInteger's range message.
    return Valued(longName, placeholder, help, [longName, min, max, set](const QString &text) {
        set(ReadInteger(longName, text, min, max));
    });
}

Option ConnectionsOption(const QString &what, CrawlOptions &options, const QString &more) {
    // The arg calls bind to the literal alone, not to the whole sum, so a percent sign in what or
    // more is not mistaken for a placeholder.
    return IntegerOption(
        QStringLiteral("--connections"), QStringLiteral("N"),
        what +
            QStringLiteral(", %1 to %2 (default: %3)")
                .arg(defaults::kConnectionsMin)
                .arg(defaults::kConnectionsMax)
                .arg(defaults::kConnections) +
            more,
        defaults::kConnectionsMin, defaults::kConnectionsMax,
        [&options](qint64 count) { options.Connections = static_cast<int>(count); });
}

Option QuietOption(bool &quiet) {
    Option row = Flag(QStringLiteral("--quiet"), QStringLiteral("no progress on standard error"),
                      [&quiet] { quiet = true; });
    // Flag takes just the long name, so the short one is filled in on the finished row.
    row.shortName = QStringLiteral("-q");
    return row;
}

QString OneListPath(const QStringList &operands) {
    if (operands.size() > 1)
        throw UsageError(QStringLiteral("Give one list of URLs, not %1.").arg(operands.size()));
    return operands.isEmpty() ? QStringLiteral("-") : operands.constFirst();
}

void StartSession(CrawlOptions &options, const QStringList &startUrls) {
    // A password already present skips the whole block, hosts included, so a second call with the
    // same options does not ask again.
    if (options.Credentials && options.Credentials->password.isEmpty()) {
        // The credentials are shared, so the hosts and the password go into a copy that replaces
        // the old object once it is complete; another holder of the old one sees no change.
        auto credentials = std::make_shared<HttpCredentials>(*options.Credentials);
        for (const QString &url : startUrls) {
            QString address = url.trimmed();
            if (!address.contains(QLatin1String("://")))
                address.prepend(QLatin1String("http://"));
            const QString host = QUrl(address).host().toLower();
            // Addresses without a readable host add nothing, and several start URLs on one host
            // add it once. Lower-casing above makes "Host.Test" and "host.test" count as the same.
            if (!host.isEmpty() && !credentials->hosts.contains(host))
                credentials->hosts.append(host);
        }
        credentials->password = AskPassword(credentials->user);
        options.Credentials = std::move(credentials);
    }
    // The jar is tested before the session is made, so an unwritable file ends the run at once
    // rather than after a long crawl whose cookies would be lost.
    try {
        if (!options.CookieJarFile.isEmpty())
            CheckListFileWritable(options.CookieJarFile);
        StartRequestSession(options);
    } catch (const Error &error) {
        throw UsageError(error.message());
    }
}

// Having nothing to save counts as success. An Error is reported and turned into false because
// CookieJarAtEnd calls this from its destructor, where an escaping exception would end the
// process.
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

// The match is exact and case-sensitive: "Domain" is refused like any unknown word.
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
    // Leading blanks are skipped, and the name may hold digits, dots, plus and minus signs after
    // its first letter. That is why "host.test:8080/" matches too, with "host.test" as the name,
    // and needs the slash test below.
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
    // Base 10 is fixed, so "0x10" is refused instead of being read as 16. Empty text and numbers
    // beyond 64 bits also clear ok, so the latter are reported as invalid, not as out of range.
    const qint64 number = text.toLongLong(&ok, 10);
    if (!ok)
        throw UsageError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    // Both bounds are allowed values. The setters that narrow the result to int rely on this test,
    // with maxima no greater than INT_MAX.
    if (number < min || number > max)
        throw UsageError(
            QStringLiteral("%1 must lie between %2 and %3.").arg(option).arg(min).arg(max));
    return number;
}

} // namespace pellucor::cli
