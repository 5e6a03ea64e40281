#pragma once

#include <QString>

namespace pellucor {

// A whole number with the user's thousands separator and no decimals ("12,345").
QString FormatCount(qint64 n);

} // namespace pellucor
