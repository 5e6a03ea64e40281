/*
 * Finds page links and file addresses by the plainest method: search the text, cut the hit out,
 * prepare the whole text again and search from its start. The link scan makes one pass for each
 * kind of quote and hands every value to a callback. The file scan cuts candidates extension by
 * extension and passes each through a resolve function, which either leaves it as it is or makes
 * it absolute. Only the absolute form is then split into lines, freed of duplicates and sorted.
 */
#include "literal_scans.h"

#include "core/crawler/url_functions.h"
#include "core/text/ascii.h"
#include "core/text/extension_tokens.h"
#include "core/text/line_list.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>

using namespace pellucor;

namespace literal {
namespace {

// One pass for one kind of quote: first all href values, then all loc entries in whatever text the
// href loop left over. A stop is looked at before each search, so one set inside offer ends the
// pass after that link.
void ScanPass(const QString &pageText, QChar quote, const StopRequested &stop,
              const std::function<void(const QString &)> &offer) {
    QString t = pageText;
    const QString attribute = QStringLiteral(" href=") + quote;
    while (!stop.isSet()) {
        // The search runs on a lower-case copy but the cut is made in t, so links keep their own
        // letter case.
        const qsizetype p = AsciiLower(t).indexOf(attribute);
        if (p < 0)
            break;
        const QString s = t.mid(p + attribute.size());
        const qsizetype k = s.indexOf(quote);
        // A value that is never closed is offered as an empty string, and the search goes on right
        // behind its opening quote.
        offer(k < 0 ? QString() : s.left(k));
        t = k < 0 ? s : s.mid(k + 1);
    }
    const QString loc = QStringLiteral("<loc>");
    while (!stop.isSet()) {
        const qsizetype p = AsciiLower(t).indexOf(loc);
        if (p < 0)
            break;
        const QString s = t.mid(p + loc.size());
        const qsizetype k = s.indexOf(QLatin1Char('<'));
        offer(k < 0 ? QString() : s.left(k));
        t = k < 0 ? s : s.mid(k + 1);
    }
}

// A blank is missing here on purpose of the rule: only these four characters end the scan to the
// left, while a blank does end the one to the right.
bool EndsBackward(QChar c) {
    return c == QLatin1Char('"') || c == QLatin1Char('\'') || c == QLatin1Char('(') ||
           c == QLatin1Char('=');
}

bool EndsForward(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('"') || c == QLatin1Char('\'') ||
           c == QLatin1Char(')') || c == QLatin1Char('>');
}

// The cutting loop shared by both entry points; resolve is applied to each kept candidate.
QStringList CutCandidates(const QString &pageText, const QString &fileExtensions,
                          const StopRequested &stop,
                          const std::function<QString(const QString &)> &resolve) {
    // A blank in front gives the backward scan a limit; all positions below are 0-based.
    QString t = NormalizeLineBreaks(QLatin1Char(' ') + pageText);
    QString l = AsciiLower(t);
    QStringList found;

    // The extensions share one text, so what was cut for an earlier one can no longer be found by
    // a later one.
    for (const QString &extension : ExtensionTokens(fileExtensions)) {
        if (stop.isSet())
            break;
        const QString needle = QLatin1Char('.') + extension;
        while (!stop.isSet()) {
            const qsizetype i = l.indexOf(needle);
            if (i < 0)
                break;
            qsizetype f = i - 1;
            // Stops at position 0 at the latest, which is the blank put in front, so the cut never
            // starts before position 1.
            while (f > 0 && !EndsBackward(t.at(f)))
                --f;
            const qsizetype s = f + 1;
            // Starts right behind the dot, so an extension that itself holds a delimiter is cut
            // short there. For <a href="/a.pdf"> with its leading blank the dot is at 12, the
            // quotes at 9 and 16, and the cut takes positions 10 to 15, /a.pdf.
            qsizetype g = i + 1;
            while (g < t.size() - 1 && !EndsForward(t.at(g)))
                ++g;

            QString candidate = t.mid(s, g - s);
            candidate.replace(QLatin1String("\\/"), QLatin1String("/"));
            // A candidate that runs across a tag is not kept, but it is still cut out below;
            // otherwise the same hit would be found forever.
            if (!candidate.contains(QLatin1Char('<')) && !candidate.contains(QLatin1Char('>')))
                found.append(resolve(candidate));

            // Cut the candidate out (its delimiters stay) so this occurrence is not met again.
            t.remove(s, g - s);
            // A cut can bring characters together that form a new line break or a new hit, so the
            // text is normalized again and its lower-case copy remade to keep the positions of
            // both in step.
            t = NormalizeLineBreaks(t);
            l = AsciiLower(t);
        }
    }
    return found;
}

} // namespace

void ScanPageLinks(const QString &pageText, const StopRequested &stop,
                   const std::function<void(const QString &link)> &offer) {
    // Both passes start from the full page, so a loc entry can be offered twice, once by each.
    ScanPass(pageText, QLatin1Char('"'), stop, offer);
    ScanPass(pageText, QLatin1Char('\''), stop, offer);
}

QStringList RawFileCandidates(const QString &pageText, const QString &fileExtensions,
                              const StopRequested &stop) {
    if (pageText.isEmpty())
        return {};
    return CutCandidates(pageText, fileExtensions, stop, [](const QString &c) { return c; });
}

QStringList FileLinkCandidates(const QString &pageText, const QString &pageUrl,
                               const QString &fileExtensions, const StopRequested &stop) {
    if (pageText.isEmpty())
        return {};

    const QStringList found =
        CutCandidates(pageText, fileExtensions, stop, [&pageUrl](const QString &candidate) {
            return ResolveLink(candidate, pageUrl);
        });

    // A resolved candidate that ran across line breaks becomes several entries here.
    const QStringList lines = SplitLines(TrimControl(JoinLines(found)));

    // Compared with regard to case, so A.pdf and a.pdf both stay, although the sort below treats
    // them as equal.
    QStringList unique;
    for (const QString &line : lines) {
        if (!unique.contains(line, Qt::CaseSensitive))
            unique.append(line);
    }

    // Uses the default locale at the time of the call. The stable sort leaves entries that compare
    // equal in the order they were found, so the result is fully determined.
    QCollator collator{QLocale()};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(unique.begin(), unique.end(), [&collator](const QString &a, const QString &b) {
        return collator.compare(a, b) < 0;
    });
    return unique;
}

} // namespace literal
