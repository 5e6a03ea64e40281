#pragma once

#include <QString>

#include <stdexcept>

namespace pellucor::cli {

// A bad command line: the message goes to standard error with the usage, exit code 2.
class UsageError : public std::runtime_error {
public:
    explicit UsageError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

} // namespace pellucor::cli
