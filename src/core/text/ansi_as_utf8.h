#pragma once

#include <QString>

namespace pellucor {

// Undoes a wrong guess of the page decoder: a page whose bytes were UTF-8 but read as
// Windows-1252 is turned back into those bytes (characters the code page lacks become "?") and
// read as UTF-8, every invalid sequence becoming U+FFFD. Pure ASCII comes back unchanged.
QString RedecodeAnsiAsUtf8(const QString &text);

} // namespace pellucor
