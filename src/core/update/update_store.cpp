/*
 * Keeps named text values in one section of an ini file. The integer methods are a layer over the
 * string ones, so a number is stored as its decimal text and parsed again when read.
 */
#include "core/update/update_store.h"

#include "core/error.h"
#include "core/text/ascii.h"

#include <QDir>
#include <QFileInfo>

namespace pellucor {
namespace {
const QString kSection = QStringLiteral("Settings");
}

UpdateStore::UpdateStore(const QString &path) : m_file(path) {
    // Only the parent folder is created here, including missing levels above it.
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        throw Error(QStringLiteral("Unable to create the folder %1").arg(folder));
}

QString UpdateStore::DefaultPath(const QString &configBase, const QString &companyName,
                                 const QString &productName) {
    return QDir(configBase)
        .filePath(companyName + QLatin1Char('/') + productName +
                  QStringLiteral("/update-state.ini"));
}

QString UpdateStore::readString(const QString &name, const QString &fallback) const {
    const QHash<QString, QString> values = m_file.readSection(kSection);
    // An entry stored with empty text counts as found and yields that empty text, not the
    // fallback.
    const auto it = values.constFind(AsciiLower(name));
    return it == values.constEnd() ? fallback : *it;
}

int UpdateStore::readInteger(const QString &name, int fallback) const {
    bool ok = false;
    // Blanks around the number are accepted; empty text or a value beyond the int range fails the
    // conversion and gives the fallback.
    const int value = readString(name).trimmed().toInt(&ok, 10);
    return ok ? value : fallback;
}

void UpdateStore::writeString(const QString &name, const QString &value) const {
    m_file.write(kSection, {{name, value}});
}

void UpdateStore::writeInteger(const QString &name, int value) const {
    writeString(name, QString::number(value));
}

} // namespace pellucor
