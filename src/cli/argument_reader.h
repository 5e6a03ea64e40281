#pragma once

#include <QString>
#include <QStringList>

namespace pellucor::cli {

// Walks the arguments of one command: options with their values, then the operands.
class ArgumentReader {
public:
    explicit ArgumentReader(QStringList arguments);

    bool atEnd() const { return m_next >= m_arguments.size(); }
    QString next() { return m_arguments.at(m_next++); }

    // The value of option, from "--option VALUE" or "--option=VALUE"; raises UsageError when
    // it is missing.
    QString value(const QString &option, const QString &inlineValue, bool hasInlineValue);

    // Splits "--name=value" into its parts.
    static void splitOption(const QString &argument, QString *name, QString *inlineValue,
                            bool *hasInlineValue);

    // A decimal integer (optionally signed) within [min, max]; raises UsageError otherwise.
    static qint64 integer(const QString &option, const QString &text, qint64 min, qint64 max);

private:
    QStringList m_arguments;
    qsizetype m_next = 0;
};

} // namespace pellucor::cli
