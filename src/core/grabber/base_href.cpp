/*
 * Finds the base address by plain text search, without parsing the HTML. Names are sought in
 * lower-cased copies and the value is cut from the original, so both must keep the same positions.
 */
#include "core/grabber/base_href.h"

#include "core/text/ascii.h"

namespace pellucor::urlgrabber {

QString BaseHref(const QString &page) {
    const qsizetype start = AsciiLower(page).indexOf(QLatin1String("<base "));
    if (start < 0)
        return {};
    const qsizetype end = page.indexOf(QLatin1Char('>'), start);
    if (end <= start)
        return {};
    const QString tag = page.mid(start, end - start + 1);
    const qsizetype href = AsciiLower(tag).indexOf(QLatin1String("href="));
    if (href < 0 || href + 5 >= tag.size())
        return {};
    const QChar quote = tag.at(href + 5);
    if (quote != QLatin1Char('"') && quote != QLatin1Char('\''))
        return {};
    const qsizetype close = tag.indexOf(quote, href + 6);
    // With href="a/" at offset 0 the value starts at 6 and the closing quote is at 8, giving 8 - 0
    // - 6 = 2 characters.
    return close < 0 ? QString() : tag.mid(href + 6, close - href - 6);
}

} // namespace pellucor::urlgrabber
