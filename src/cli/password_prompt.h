#pragma once

#include <QString>

namespace pellucor::cli {

// Asks for the password of user on the controlling terminal (/dev/tty), without echo, the way
// ssh and sudo do: a password never goes on the command line, into a file or into a log.
// Raises UsageError when there is no terminal to ask on.
QString AskPassword(const QString &user);

} // namespace pellucor::cli
