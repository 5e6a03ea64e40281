#include "cli/argument_reader.h"

#include "cli/usage_error.h"

namespace pellucor::cli {

ArgumentReader::ArgumentReader(QStringList arguments) : m_arguments(std::move(arguments)) {}

QString ArgumentReader::value(const QString &option, const QString &inlineValue,
                              bool hasInlineValue) {
    if (hasInlineValue)
        return inlineValue;
    if (atEnd())
        throw UsageError(QStringLiteral("Option %1 needs a value.").arg(option));
    return next();
}

void ArgumentReader::splitOption(const QString &argument, QString *name, QString *inlineValue,
                                 bool *hasInlineValue) {
    const qsizetype equals =
        argument.startsWith(QLatin1String("--")) ? argument.indexOf(QLatin1Char('=')) : -1;
    *hasInlineValue = equals > 0;
    *name = *hasInlineValue ? argument.left(equals) : argument;
    *inlineValue = *hasInlineValue ? argument.mid(equals + 1) : QString();
}

qint64 ArgumentReader::integer(const QString &option, const QString &text, qint64 min, qint64 max) {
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
