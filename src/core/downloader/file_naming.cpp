#include "core/downloader/file_naming.h"

#include "core/text/ascii.h"
#include "core/text/extension_tokens.h"

namespace pellucor {
namespace {

bool IsForbiddenInFileName(QChar c) {
    if (c.unicode() < 0x20)
        return true;
    switch (c.unicode()) {
    case '"':
    case '*':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '\\':
    case '|':
        return true;
    default:
        return false;
    }
}

} // namespace

QString SanitizeFileName(const QString &name, QChar replacement) {
    QString result = name;
    for (QChar &c : result) {
        if (IsForbiddenInFileName(c))
            c = replacement;
    }
    return result;
}

QString FileNameFromUrl(const QString &url, const QString &fileExtensions) {
    const QString name =
        SanitizeFileName(url.mid(url.lastIndexOf(QLatin1Char('/')) + 1), QLatin1Char('_'));
    const QString lower = AsciiLower(name);
    const QStringList extensions = ExtensionTokens(fileExtensions);

    QString result;
    for (const QString &extension : extensions) {
        if (lower.endsWith(QLatin1Char('.') + extension)) {
            result = name;
            break;
        }
    }
    if (result.isEmpty()) {
        for (const QString &extension : extensions) {
            if (lower.contains(QLatin1Char('.') + extension)) {
                result = name + QLatin1Char('.') + extension;
                break;
            }
        }
    }
    if (result.isEmpty())
        result = name + QStringLiteral(".jpg");

    // Only an extension token of dots can get here ("http://x/.." with the token "."), but the
    // name must never point at the folder itself or its parent.
    if (result == QLatin1String(".") || result == QLatin1String(".."))
        result.fill(QLatin1Char('_'));
    return result;
}

QString NumberedFileName(const QString &name, qint64 k) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot < 0 ? name : name.left(dot);
    const QString extension = dot < 0 ? QString() : name.mid(dot);
    // One pass: a name may hold "%1" itself, which a chained arg() would replace.
    return QStringLiteral("%1 (%2)%3").arg(stem, QString::number(k), extension);
}

} // namespace pellucor
