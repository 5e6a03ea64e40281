/*
 * Works on single UTF-16 units with plain ASCII ranges, so no result depends on the locale; the
 * prefix test folds both sides through AsciiLower.
 */
#include "core/text/ascii.h"

namespace pellucor {

QString AsciiLower(const QString &text) {
    QString result = text;
    for (QChar &c : result) {
        const char16_t u = c.unicode();
        if (u >= u'A' && u <= u'Z')
            c = QChar(char16_t(u + (u'a' - u'A')));
    }
    return result;
}

bool StartsWithAsciiNoCase(const QString &text, const QString &prefix) {
    if (text.size() < prefix.size())
        return false;
    return AsciiLower(text.left(prefix.size())) == AsciiLower(prefix);
}

QString TrimControl(const QString &text) {
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first).unicode() <= 0x20)
        ++first;
    // For an all-blank text first has already reached last, so this loop is skipped and mid() gets
    // length 0.
    while (last > first && text.at(last - 1).unicode() <= 0x20)
        --last;
    return text.mid(first, last - first);
}

} // namespace pellucor
