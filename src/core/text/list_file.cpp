#include "core/text/list_file.h"

#include "core/error.h"
#include "core/text/ascii.h"
#include "core/text/line_list.h"

#include <QFile>
#include <QSaveFile>

namespace pellucor {

QByteArray EncodeListFile(const QStringList &lines) {
    return QByteArray("\xEF\xBB\xBF") + JoinLines(lines).toUtf8();
}

void WriteListFile(const QString &path, const QStringList &lines) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw Error(QStringLiteral("Cannot create file \"%1\". %2").arg(path, file.errorString()));
    const QByteArray bytes = EncodeListFile(lines);
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw Error(QStringLiteral("Cannot write file \"%1\". %2").arg(path, file.errorString()));
}

QStringList ParseListText(const QByteArray &bytes) {
    QByteArray content = bytes;
    if (content.startsWith("\xEF\xBB\xBF"))
        content.remove(0, 3);
    QStringList entries;
    for (const QString &line : SplitLines(QString::fromUtf8(content))) {
        const QString entry = TrimControl(line);
        if (!entry.isEmpty())
            entries.append(entry);
    }
    return entries;
}

QStringList ReadListFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Cannot open file \"%1\". %2").arg(path, file.errorString()));
    return ParseListText(file.readAll());
}

} // namespace pellucor
