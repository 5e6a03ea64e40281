#include "core/crawler/file_link_scan.h"

#include "core/crawler/url_functions.h"
#include "core/text/ascii.h"
#include "core/text/char_search.h"
#include "core/text/extension_tokens.h"
#include "core/text/line_list.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QHash>
#include <QLocale>
#include <QSet>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <vector>

namespace pellucor {
namespace {

bool EndsBackward(QChar c) {
    return c == QLatin1Char('"') || c == QLatin1Char('\'') || c == QLatin1Char('(') ||
           c == QLatin1Char('=');
}

bool EndsForward(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('"') || c == QLatin1Char('\'') ||
           c == QLatin1Char(')') || c == QLatin1Char('>');
}

// The rule for file links cuts each candidate T[s, g) out of the text T, normalizes T's line
// breaks again, lower-cases all of it again and searches from the start again. Done literally
// that is quadratic in the number of links. Why the cuts below can be made in place instead:
//
// T is normalized before the first search: every CR is followed by an LF, every LF follows a
// CR, there is no NUL, and T ends with CR LF. A cut keeps all of that, with one exception, so
// normalizing after a cut changes nothing else:
// - T[s - 1] is the blank put in front or a backward delimiter (" ' ( =), never a CR: the cut
//   never parts a CR LF pair on its left, and T[s] is never an LF.
// - T[g] is a forward delimiter (blank " ' ) >), never an LF, so T[g - 1] is never a CR, unless
//   the forward scan ran to the limit: then T[g] is the final LF and T[g - 1] its CR. The cut
//   takes that CR, the lone LF is left after T[s - 1], and normalizing puts a CR before it
//   again. Its effect is exactly that of cutting T[s, g - 1) and keeping the final CR LF; the
//   candidate itself still holds the CR. No lone CR, lone LF or NUL can arise otherwise.
// What the next search sees: the occurrence at i was the first one in T, so none starts before
// i. Occurrences that overlap the cut are gone with it (it always holds the dot at i, s <= i <
// g). After the cut, an occurrence that starts more than m - 1 characters before s (m being the
// length of "." + extension) lies wholly in the unchanged text before s and would have started
// before i, so there is none; the next search begins m - 1 characters before the cut and
// finds, in the rule's order, any occurrence the join creates. A join can create one only when
// "." + extension holds the character left before the cut (" ' ( =) directly followed by the
// one after it (" ' ) >, or the final CR LF): with the extension a=", the text .a=x.a=" loses
// the candidate x.a= and joins into a new .a=". Occurrences that overlap one another (an
// extension with a dot, such as tar.gz, or one whose own " ' ) > ends the forward scan inside
// it) need nothing more: whatever of them lies in the cut is gone, and the rest is searched
// again like any text. The differential test against the literal rule covers these cases.
//
// The text is a gap buffer: the kept text T[0, gap) at the front, then a gap, then the unread
// rest. Moving the gap to an occurrence copies what the search has passed over; the backward
// scan runs over text that the cut then drops (and the cut only moves the gap's ends); the
// forward scan likewise. One extension thus costs one pass over the text plus about m
// characters per candidate; the list of extensions is short.
//
// The buffer is the page text itself, taken over from the caller. T[0], the blank put in
// front, is not stored: no scan reads it (the backward scan stops before it, and no occurrence
// of a "." starts there), so position k of T is buffer[k - 1]. Nor is a lower-cased copy kept:
// the search lower-cases each character it compares.
class CutText {
public:
    explicit CutText(QString text)
        : m_text(std::move(text)), m_t(reinterpret_cast<char16_t *>(m_text.data())),
          m_end(m_text.size()) {}

    qsizetype size() const { return 1 + m_gap + (m_end - m_rest); }
    QChar at(qsizetype k) const { return QChar(unit(k - 1)); }

    void moveGapTo(qsizetype k) {
        const qsizetype b = k - 1;
        if (b > m_gap) {
            const qsizetype n = b - m_gap;
            if (m_rest != m_gap)
                std::memmove(m_t + m_gap, m_t + m_rest, n * sizeof(char16_t));
            m_gap += n;
            m_rest += n;
        } else if (b < m_gap) {
            const qsizetype n = m_gap - b;
            if (m_rest != m_gap)
                std::memmove(m_t + m_rest - n, m_t + b, n * sizeof(char16_t));
            m_gap -= n;
            m_rest -= n;
        }
    }

    // Closes the gap by moving the unread text down (usually the shorter part), so that the
    // next pass reads the whole text from the start.
    void restart() {
        const qsizetype n = m_end - m_rest;
        if (m_rest != m_gap)
            std::memmove(m_t + m_gap, m_t + m_rest, n * sizeof(char16_t));
        m_end = m_gap + n;
        m_gap = 0;
        m_rest = 0;
    }

    // The first position at or after from where the lower-cased text holds needle, or -1.
    // Positions before the gap are searched only as far as from, which callers keep close.
    qsizetype find(const QString &needle, qsizetype from) const {
        const char16_t *n = reinterpret_cast<const char16_t *>(needle.constData());
        const qsizetype m = needle.size();
        const qsizetype stored = m_gap + (m_end - m_rest);
        qsizetype b = std::max<qsizetype>(from - 1, 0);
        // Where the kept text meets the rest, an occurrence may lie across the gap.
        for (; b < m_gap; ++b) {
            qsizetype j = 0;
            while (j < m && b + j < stored && Lower(unit(b + j)) == n[j])
                ++j;
            if (j == m)
                return b + 1;
        }
        // The rest lies in one piece: its first two characters are found by a fast search,
        // the others are compared in place. No character lower-cases to A to Z.
        if (m < 2 || (n[1] >= u'A' && n[1] <= u'Z'))
            return m < 2 ? findOneByOne(n, m, b) : -1;
        const QStringView rest(m_t, m_end);
        const CharPair pair = LowerCasePair(n[0], n[1]);
        qsizetype q = m_rest + (b - m_gap);
        while (true) {
            q = FindPair(rest, q, pair);
            if (q < 0 || q + m > m_end)
                return -1;
            qsizetype j = 2;
            while (j < m && Lower(m_t[q + j]) == n[j])
                ++j;
            if (j == m)
                return 1 + m_gap + (q - m_rest);
            ++q;
        }
    }

    // T[s, g) and its removal, for s <= gap + 1 <= g.
    QString slice(qsizetype s, qsizetype g) const {
        const qsizetype b = s - 1;
        const qsizetype e = g - 1;
        QString piece;
        piece.reserve(e - b);
        piece.append(reinterpret_cast<const QChar *>(m_t + b), m_gap - b);
        piece.append(reinterpret_cast<const QChar *>(m_t + m_rest), e - m_gap);
        return piece;
    }
    void cut(qsizetype s, qsizetype g) {
        m_rest += (g - 1) - m_gap;
        m_gap = s - 1;
    }

private:
    // A needle of one character, searched for in the rest one position at a time.
    qsizetype findOneByOne(const char16_t *n, qsizetype m, qsizetype b) const {
        const qsizetype stored = m_gap + (m_end - m_rest);
        for (; b + m <= stored; ++b) {
            qsizetype j = 0;
            while (j < m && Lower(unit(b + j)) == n[j])
                ++j;
            if (j == m)
                return b + 1;
        }
        return -1;
    }

    static char16_t Lower(char16_t c) {
        return (c >= u'A' && c <= u'Z') ? char16_t(c + (u'a' - u'A')) : c;
    }
    char16_t unit(qsizetype b) const { return b < m_gap ? m_t[b] : m_t[m_rest + (b - m_gap)]; }

    QString m_text;
    char16_t *m_t;
    qsizetype m_end; // the unread text is [m_rest, m_end) of the buffer
    qsizetype m_gap = 0;
    qsizetype m_rest = 0;
};

// NormalizeLineBreaks(" " + pageText), less its blank (see CutText). A text fetched by the
// crawl is normalized already and is used as it stands.
CutText PreparedText(QString pageText, bool normalized) {
    if (!normalized)
        NormalizeLineBreaksInPlace(pageText);
    if (pageText.isEmpty())
        pageText = QStringLiteral("\r\n"); // the blank alone is a line of its own
    return CutText(std::move(pageText));
}

// Ascending, without regard to letter case, by the default locale's collation; equal entries
// keep their order. Sort keys are made once per entry instead of collating at every compare.
void SortForFileList(QStringList &entries) {
    QCollator collator{QLocale()};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    if (collator.locale().language() == QLocale::C) {
        // The C collation compares case-folded text unit by unit; its sort keys would not
        // ignore case. Addresses of one page share long beginnings, so the equal beginning is
        // passed over first (equal units fold alike; a high surrogate before the first
        // difference stays in, as it decides how the unit after it folds).
        std::stable_sort(
            entries.begin(), entries.end(), [&collator](const QString &a, const QString &b) {
                if (a.isEmpty() || b.isEmpty())
                    return collator.compare(a, b) < 0;
                const auto difference = std::mismatch(a.cbegin(), a.cend(), b.cbegin(), b.cend());
                qsizetype same = difference.first - a.cbegin();
                if (same > 0 && a.at(same - 1).isHighSurrogate())
                    --same;
                return QStringView(a).mid(same).compare(QStringView(b).mid(same),
                                                        Qt::CaseInsensitive) < 0;
            });
        return;
    }
    std::vector<QCollatorSortKey> keys;
    keys.reserve(entries.size());
    for (const QString &entry : entries)
        keys.push_back(collator.sortKey(entry));
    std::vector<qsizetype> order(entries.size());
    std::iota(order.begin(), order.end(), qsizetype(0));
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        // The collator puts an empty text before every other, even one it deems equal to it.
        const bool emptyA = entries.at(a).isEmpty();
        const bool emptyB = entries.at(b).isEmpty();
        if (emptyA || emptyB)
            return emptyA && !emptyB;
        return keys[a].compare(keys[b]) < 0;
    });
    QStringList sorted;
    sorted.reserve(entries.size());
    for (const qsizetype i : order)
        sorted.append(entries.at(i));
    entries = std::move(sorted);
}

bool IsBlankOrControl(const QString &text) {
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() <= 0x20; });
}

// SplitLines(TrimControl(JoinLines(entries))): the entries joined into one text, trimmed of
// characters up to U+0020 at both ends, split into lines again. Without line breaks or NULs
// in the entries that comes down to dropping entries made only of such characters at both
// ends of the list and trimming the outermost of the rest; otherwise the text is built.
QStringList SplitAndTrim(QStringList entries) {
    const bool plain = std::none_of(entries.cbegin(), entries.cend(), [](const QString &entry) {
        return std::any_of(entry.cbegin(), entry.cend(), [](QChar c) {
            return c.unicode() == u'\r' || c.unicode() == u'\n' || c.unicode() == 0;
        });
    });
    if (!plain)
        return SplitLines(TrimControl(JoinLines(entries)));

    qsizetype first = 0;
    qsizetype last = entries.size();
    while (first < last && IsBlankOrControl(entries.at(first)))
        ++first;
    while (last > first && IsBlankOrControl(entries.at(last - 1)))
        --last;
    if (first == last)
        return {};
    QStringList lines = entries.mid(first, last - first);
    // Only the outer ends are trimmed: the front of the first entry, the back of the last.
    QString &front = lines.first();
    qsizetype blanks = 0;
    while (front.at(blanks).unicode() <= 0x20)
        ++blanks;
    front.remove(0, blanks);
    QString &back = lines.last();
    qsizetype kept = back.size();
    while (back.at(kept - 1).unicode() <= 0x20)
        --kept;
    back.truncate(kept);
    return lines;
}

} // namespace

QStringList RawFileCandidates(QString pageText, const QString &fileExtensions,
                              const StopRequested &stop) {
    return RawFileCandidates(std::move(pageText), fileExtensions, stop, TextForm::Any);
}

QStringList RawFileCandidates(QString pageText, const QString &fileExtensions,
                              const StopRequested &stop, TextForm form) {
    if (pageText.isEmpty())
        return {};

    // A blank in front gives the backward scan a limit; all positions below are 0-based.
    CutText text = PreparedText(std::move(pageText), form == TextForm::Normalized);
    QStringList found;
    // A page names the same file many times: equal candidates share one copy.
    QSet<QString> distinct;

    for (const QString &extension : ExtensionTokens(fileExtensions)) {
        if (stop.isSet())
            break;
        const QString needle = QLatin1Char('.') + extension;
        text.restart();
        qsizetype from = 0;
        while (!stop.isSet()) {
            const qsizetype i = text.find(needle, from);
            if (i < 0)
                break;
            text.moveGapTo(i);
            qsizetype f = i - 1;
            while (f > 0 && !EndsBackward(text.at(f)))
                --f;
            const qsizetype s = f + 1;
            const qsizetype last = text.size() - 1;
            qsizetype g = i + 1;
            while (g < last && !EndsForward(text.at(g)))
                ++g;

            QString candidate = text.slice(s, g);
            candidate.replace(QLatin1String("\\/"), QLatin1String("/"));
            if (!candidate.contains(QLatin1Char('<')) && !candidate.contains(QLatin1Char('>'))) {
                const auto known = distinct.constFind(candidate);
                if (known != distinct.constEnd()) {
                    found.append(*known);
                } else {
                    distinct.insert(candidate);
                    found.append(candidate);
                }
            }

            // Cut the candidate out (its delimiters stay) so this occurrence is not met again;
            // at the end of the text the final CR stays, as normalizing would put it back.
            text.cut(s, g == last ? g - 1 : g);
            from = std::max<qsizetype>(0, s - (needle.size() - 1));
        }
    }
    return found;
}

QStringList ResolveFileCandidates(const QStringList &raw, const QString &pageUrl) {
    QStringList resolved;
    resolved.reserve(raw.size());
    // Equal candidates resolve alike: each is resolved once and the copies share its text.
    QHash<QString, QString> known;
    for (const QString &candidate : raw) {
        auto found = known.constFind(candidate);
        if (found == known.constEnd())
            found = known.insert(candidate, ResolveLink(candidate, pageUrl));
        resolved.append(*found);
    }
    known.clear();

    // A resolved candidate that ran across line breaks becomes several entries here.
    const QStringList lines = SplitAndTrim(std::move(resolved));

    QStringList unique;
    QSet<QString> seen;
    seen.reserve(lines.size());
    for (const QString &line : lines) {
        if (!seen.contains(line)) {
            seen.insert(line);
            unique.append(line);
        }
    }
    SortForFileList(unique);
    return unique;
}

QStringList FileLinkCandidates(const QString &pageText, const QString &pageUrl,
                               const QString &fileExtensions, const StopRequested &stop) {
    if (pageText.isEmpty())
        return {};
    return ResolveFileCandidates(RawFileCandidates(pageText, fileExtensions, stop), pageUrl);
}

} // namespace pellucor
