#include "core/downloader/file_naming.h"

#include "core/text/ascii.h"
#include "core/text/extension_tokens.h"

namespace pellucor {
namespace {

// The longest name Linux file systems take, in bytes of its UTF-8 form.
constexpr qsizetype kMaxNameBytes = 255;

qsizetype Utf8Length(char32_t c) {
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

qsizetype Utf8Size(QStringView text) {
    qsizetype bytes = 0;
    for (const char32_t c : text.toUcs4())
        bytes += Utf8Length(c);
    return bytes;
}

// The longest start of text that takes at most maxBytes in UTF-8, never half a character.
QString CutToBytes(const QString &text, qsizetype maxBytes) {
    qsizetype bytes = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const bool pair =
            text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        const char32_t c = pair ? QChar::surrogateToUcs4(text.at(i), text.at(i + 1))
                                : char32_t(text.at(i).unicode());
        // A lone surrogate is written as U+FFFD, three bytes.
        bytes += text.at(i).isSurrogate() && !pair ? 3 : Utf8Length(c);
        if (bytes > maxBytes)
            break;
        i += pair ? 2 : 1;
    }
    return text.left(i);
}

// stem + suffix, the stem cut as far as needed for the name to fit the file system; a suffix
// too long to leave room for any of the stem is cut itself.
QString FitName(const QString &stem, const QString &suffix) {
    const qsizetype suffixBytes = Utf8Size(suffix);
    if (Utf8Size(stem) + suffixBytes <= kMaxNameBytes)
        return stem + suffix;
    if (suffixBytes > kMaxNameBytes - 4)
        return CutToBytes(stem + suffix, kMaxNameBytes);
    return CutToBytes(stem, kMaxNameBytes - suffixBytes) + suffix;
}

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

    // A name too long for the file system is cut before its extension, so the file could be
    // saved at all and still opens with the right program.
    const qsizetype dot = result.lastIndexOf(QLatin1Char('.'));
    result = dot < 0 ? FitName(result, QString()) : FitName(result.left(dot), result.mid(dot));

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
    // A name of the longest length gives up the end of its stem to the number.
    return FitName(stem, QStringLiteral(" (%1)").arg(k) + extension);
}

} // namespace pellucor
