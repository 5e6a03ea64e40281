#include "cli/argument_reader.h"

#include "cli/usage_error.h"
#include "core/net/http_client.h"

#include <QRegularExpression>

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
    }
    else
        return false;
    return true;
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
