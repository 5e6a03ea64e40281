#pragma once

#include <QString>

namespace pellucor {

// A whole number with the user's thousands separator and no decimals ("12,345").
QString FormatCount(qint64 n);

// A size as people read it, in decimal units everywhere the program shows one (a kB is 1,000
// bytes): "820 bytes", "100.0 kB", "1.5 MB". Empty for a size not known (negative).
QString HumanSize(qint64 bytes);

} // namespace pellucor
