/*
 * Gathers facts about the running system through Qt and turns them, along with locales and dates,
 * into short texts. Current() fills the structure that OsDescription formats; the locale and date
 * functions depend only on their arguments.
 */
#include "core/update/system_description.h"

#include <QDate>
#include <QRegularExpression>
#include <QSysInfo>

namespace pellucor {

OsVersion OsVersion::Current() {
    OsVersion os;
    os.name = QSysInfo::prettyProductName();
    // Minor and build are optional and anything after them is ignored: "6.1.0-18-amd64" gives 6,
    // 1, 0, while "6.1" leaves build at 0 because an empty capture converts to 0.
    static const QRegularExpression numbers(QStringLiteral("^(\\d+)(?:\\.(\\d+))?(?:\\.(\\d+))?"));
    const QRegularExpressionMatch match = numbers.match(QSysInfo::kernelVersion());
    if (match.hasMatch()) {
        os.major = match.captured(1).toInt();
        os.minor = match.captured(2).toInt();
        os.build = match.captured(3).toInt();
    }
    // Matches names such as "x86_64" and "arm64", but not "i386".
    os.is64Bit = QSysInfo::currentCpuArchitecture().contains(QLatin1String("64"));
    return os;
}

QString OsDescription(const OsVersion &os) {
    const QString edition =
        os.is64Bit ? QStringLiteral("64-bit Edition") : QStringLiteral("32-bit Edition");
    QString name = os.name;
    if (os.servicePack > 0)
        name += QStringLiteral(" Service Pack %1").arg(os.servicePack);
    // One pass over the pattern, so a "%1" inside the name stays as it is.
    return QStringLiteral("%1 (Version %2.%3, Build %4, %5)")
        .arg(name, QString::number(os.major), QString::number(os.minor), QString::number(os.build),
             edition);
}

QString CurrentLocaleName(const QLocale &locale) {
    if (locale.language() == QLocale::C || locale.language() == QLocale::AnyLanguage ||
        locale.territory() == QLocale::AnyTerritory)
        return QStringLiteral("xx");
    QString name = locale.name(); // language_Region
    name.replace(QLatin1Char('_'), QLatin1Char('-'));
    // Catches names that carry no region part.
    if (!name.contains(QLatin1Char('-')))
        return QStringLiteral("xx");
    return name;
}

// The text follows the locale's format, so results are comparable only when made with the same
// locale.
QString ShortDateText(const QDate &date, const QLocale &locale) {
    return locale.toString(date, QLocale::ShortFormat);
}

} // namespace pellucor
