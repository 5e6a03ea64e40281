#pragma once

#include <QString>

namespace pellucor {

// Lower-cases the letters A to Z only, so every position in the result is the same position in
// the original text. The scans of page text rely on that.
QString AsciiLower(const QString &text);

// True when text begins with prefix, comparing the ASCII letters without regard to case.
bool StartsWithAsciiNoCase(const QString &text, const QString &prefix);

// Removes every character up to U+0020 (blanks, line breaks, control characters) from both
// ends, as the program trims every value a user types.
QString TrimControl(const QString &text);

} // namespace pellucor
