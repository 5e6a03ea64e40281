#pragma once

#include <QLocale>
#include <QString>

namespace pellucor {

// What the update request tells about the running system.
struct OsVersion {
    QString name;  // the system's own name for itself, e.g. "Debian GNU/Linux 12 (bookworm)"
    int major = 0; // kernel version 6.1.0 -> 6, 1, 0
    int minor = 0;
    int build = 0;
    int servicePack = 0; // none on our systems; kept for the form of the text
    bool is64Bit = true;

    static OsVersion Current();
};

// "<name> (Version <major>.<minor>, Build <build>, 64-bit Edition)", or with " Service Pack <n>"
// after the name when there is one; "32-bit Edition" on a 32-bit system.
QString OsDescription(const OsVersion &os);

// The locale in language-region form ("en-US"), or "xx" when it names no language and region
// (the C locale, a language without a region).
QString CurrentLocaleName(const QLocale &locale);

// The short date text of date in locale: what "the same day" means to the daily request limit.
QString ShortDateText(const QDate &date, const QLocale &locale);

} // namespace pellucor
