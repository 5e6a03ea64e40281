/*
 * Derives a stable GUID-shaped text from the machine id file by hashing its trimmed bytes with
 * HMAC-SHA-256 under a fixed key and formatting the first half of the result.
 */
#include "core/update/machine_guid.h"

#include "core/error.h"

#include <QFile>
#include <QMessageAuthenticationCode>

namespace pellucor {

QString ReadMachineGuid(const QString &machineIdFile) {
    QFile file(machineIdFile);
    if (!file.exists())
        return QString();
    // A machine id is 33 bytes; a little more is read so that a longer one still differs.
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Unable to read %1").arg(machineIdFile));
    const QByteArray id = file.read(256).trimmed();
    // Must come before the empty check: a failed read can also return no bytes and would pass for
    // an empty file.
    if (file.error() != QFileDevice::NoError)
        throw Error(QStringLiteral("Unable to read %1").arg(machineIdFile));
    if (id.isEmpty())
        return QString();
    const QByteArray hash = QMessageAuthenticationCode::hash(
        id, QByteArrayLiteral("Pellucor update check machine"), QCryptographicHash::Sha256);
    // 16 of the 32 hash bytes give 32 digits, cut at 8, 12, 16 and 20.
    const QString hex = QString::fromLatin1(hash.left(16).toHex());
    return hex.left(8) + QLatin1Char('-') + hex.mid(8, 4) + QLatin1Char('-') + hex.mid(12, 4) +
           QLatin1Char('-') + hex.mid(16, 4) + QLatin1Char('-') + hex.mid(20, 12);
}

} // namespace pellucor
