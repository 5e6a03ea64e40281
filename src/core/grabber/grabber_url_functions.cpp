/*
 * Cuts addresses and file paths down by plain text search, keeping no state. Nothing is normalised
 * or checked for validity, so the results are only as good as the text passed in.
 */
#include "core/grabber/grabber_url_functions.h"

namespace pellucor::urlgrabber {

int CountDotDotSteps(const QString &s) {
    int steps = 0;
    // The character after each ".." is skipped unseen: "../../x" gives 2, and ".." alone gives 1.
    for (qsizetype i = 0;
         i + 1 < s.size() && s.at(i) == QLatin1Char('.') && s.at(i + 1) == QLatin1Char('.'); i += 3)
        ++steps;
    return steps;
}

QString ParentPath(const QString &s, int n) {
    QString rest = s;
    if (rest.endsWith(QLatin1Char('/')))
        rest.chop(1);
    if (n < 0 || rest.count(QLatin1Char('/')) < n)
        return {};
    for (int i = 0; i < n; ++i)
        rest.truncate(rest.lastIndexOf(QLatin1Char('/')));
    return rest;
}

QString UrlOrigin(const QString &s) {
    if (s.isEmpty())
        return {};
    const QChar backslash = QLatin1Char('\\');
    QString origin;
    const qsizetype scheme = s.indexOf(QLatin1String("://"));
    if (scheme >= 0) {
        const qsizetype slash = s.indexOf(QLatin1Char('/'), scheme + 3);
        origin = slash < 0 ? s : s.left(slash);
    } else if (s.startsWith(backslash)) {
        // "\\server\share\...": up to the second backslash after the first character.
        const qsizetype first = s.indexOf(backslash, 1);
        const qsizetype second = first < 0 ? -1 : s.indexOf(backslash, first + 1);
        origin = second < 0 ? s : s.left(second);
    } else if (s.size() > 1 && s.at(1) == QLatin1Char(':')) {
        // A drive path is cut at its first backslash, so "C:\a\b" gives "C:".
        const qsizetype end = s.indexOf(backslash, 2);
        origin = end < 0 ? s : s.left(end);
    } else {
        const qsizetype end = s.indexOf(backslash);
        origin = end < 0 ? s : s.left(end);
    }
    if (origin.endsWith(QLatin1Char('/')) || origin.endsWith(backslash))
        origin.chop(1);
    return origin;
}

} // namespace pellucor::urlgrabber
