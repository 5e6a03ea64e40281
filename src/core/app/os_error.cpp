#include "core/app/os_error.h"

#include <cstring>

namespace pellucor {

OsError::OsError(int code) : Error(MessageFor(code)), m_code(code) {}

QString OsError::MessageFor(int code) {
    if (code == 0)
        return QStringLiteral("A call to an OS function failed");
    // The third part of the message stays empty: it is there for an extra detail the system
    // may add, and ours adds none.
    return QStringLiteral("System Error.  Code: %1.\r\n%2%3")
        .arg(code)
        .arg(QString::fromLocal8Bit(std::strerror(code)), QString());
}

} // namespace pellucor
