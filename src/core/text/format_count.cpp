#include "core/text/format_count.h"

#include <QLocale>

namespace pellucor {

QString FormatCount(qint64 n) {
    // QLocale() follows the system locale unless a default was set; the C locale has no
    // group separator, which is what a user of that locale expects too.
    return QLocale().toString(n);
}

} // namespace pellucor
