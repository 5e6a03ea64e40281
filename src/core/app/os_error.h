#pragma once

#include "core/error.h"

namespace pellucor {

// A failed operating-system call. The message is the one the program shows for such failures:
// "System Error.  Code: <code>.\r\n<system text>" when the system gave an error code, and
// "A call to an OS function failed" when it gave none (code 0).
class OsError : public Error {
public:
    explicit OsError(int code);

    int code() const noexcept { return m_code; }

    static QString MessageFor(int code);

private:
    int m_code;
};

} // namespace pellucor
