#pragma once

#include <QString>

#include <functional>
#include <stdexcept>

namespace pellucor {

// The one exception type the core raises. It carries the user-facing message as a QString so
// that no text is lost on its way to a message box or the command line.
class Error : public std::runtime_error {
public:
    explicit Error(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}

    const QString &message() const noexcept { return m_message; }

private:
    QString m_message;
};

// Runs work and returns the message of whatever it raised, empty when it raised nothing. The
// worker threads run through it, so no error ends a run unreported.
QString FailureMessageOf(const std::function<void()> &work);

} // namespace pellucor
