#include "core/text/format_count.h"

#include <QLocale>

namespace pellucor {

QString FormatCount(qint64 n) {
    // QLocale() follows the system locale unless a default was set; the C locale has no
    // group separator, which is what a user of that locale expects too.
    return QLocale().toString(n);
}

QString HumanSize(qint64 bytes) {
    if (bytes < 0)
        return QString();
    return QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat);
}

} // namespace pellucor
