#pragma once

#include <QString>

namespace pellucor {

// True when the whole text is a plausible e-mail address: letters, digits and _ . + - before
// the at sign; after it a name of letters, digits or hyphens, a dot, and a tail that ends in a
// letter or digit. Only the letters A to Z count as letters.
bool IsValidEmail(const QString &text);

} // namespace pellucor
