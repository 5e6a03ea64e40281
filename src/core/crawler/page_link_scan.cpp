#include "core/crawler/page_link_scan.h"

#include "core/text/char_search.h"

namespace pellucor {
namespace {

char16_t Lower(char16_t c) {
    return (c >= u'A' && c <= u'Z') ? char16_t(c + (u'a' - u'A')) : c;
}

// The rule cuts the text after every link and searches what is left again. What is left is
// always a suffix of the page, and lower-casing keeps positions, so the page itself and the
// offset where that suffix begins find the same links in the same order.
// Where " href=" followed by a double quote, and by an apostrophe, begins (any letter case),
// and where "<loc>" begins, in order: one search of the page serves both passes.
struct Marks {
    QList<qsizetype> doubleQuoted;
    QList<qsizetype> singleQuoted;
    QList<qsizetype> locs;
};

bool HoldsLower(QStringView text, qsizetype p, QStringView marker) {
    if (p + marker.size() > text.size())
        return false;
    for (qsizetype j = 0; j < marker.size(); ++j) {
        if (Lower(text.at(p + j).unicode()) != marker.at(j).unicode())
            return false;
    }
    return true;
}

Marks FindMarks(QStringView text) {
    Marks marks;
    // " href=": found by its "f=", the rarer pair.
    const CharPair fEquals = LowerCasePair(u'f', u'=');
    for (qsizetype f = FindPair(text, 4, fEquals); f >= 0; f = FindPair(text, f + 1, fEquals)) {
        const qsizetype q = f + 1; // the "="
        if (q + 1 >= text.size())
            break;
        const char16_t quote = text.at(q + 1).unicode();
        if (quote != u'"' && quote != u'\'')
            continue;
        if (text.at(q - 5) != u' ' || !HoldsLower(text, q - 4, u"hre"))
            continue;
        (quote == u'"' ? marks.doubleQuoted : marks.singleQuoted).append(q - 5);
    }
    const CharPair openLoc = LowerCasePair(u'<', u'l');
    for (qsizetype p = FindPair(text, 0, openLoc); p >= 0; p = FindPair(text, p + 1, openLoc)) {
        if (HoldsLower(text, p, u"<loc>"))
            marks.locs.append(p);
    }
    return marks;
}

template <typename Offer>
void ScanPass(const QString &text, QChar quote, const QList<qsizetype> &hrefs,
              const QList<qsizetype> &locs, const StopRequested &stop, const Offer &offer) {
    qsizetype rest = 0;
    constexpr qsizetype kAttribute = 7; // " href=" and the quote
    qsizetype next = 0;
    while (!stop.isSet()) {
        while (next < hrefs.size() && hrefs.at(next) < rest)
            ++next;
        if (next == hrefs.size())
            break;
        const qsizetype p = hrefs.at(next);
        const qsizetype start = p + kAttribute;
        const qsizetype k = text.indexOf(quote, start);
        offer(k < 0 ? QStringView() : QStringView(text).mid(start, k - start));
        rest = k < 0 ? start : k + 1;
    }
    constexpr qsizetype kLoc = 5; // "<loc>"
    next = 0;
    while (!stop.isSet()) {
        while (next < locs.size() && locs.at(next) < rest)
            ++next;
        if (next == locs.size())
            break;
        const qsizetype start = locs.at(next) + kLoc;
        const qsizetype k = text.indexOf(QLatin1Char('<'), start);
        offer(k < 0 ? QStringView() : QStringView(text).mid(start, k - start));
        rest = k < 0 ? start : k + 1;
    }
}

} // namespace

void ScanPageLinks(const QString &pageText, const StopRequested &stop,
                   const std::function<void(const QString &link)> &offer) {
    const auto offerText = [&offer](QStringView link) {
        offer(link.toString());
    };
    const Marks marks = FindMarks(pageText);
    ScanPass(pageText, QLatin1Char('"'), marks.doubleQuoted, marks.locs, stop, offerText);
    ScanPass(pageText, QLatin1Char('\''), marks.singleQuoted, marks.locs, stop, offerText);
}

QStringList PageLinks(const QString &pageText, const StopRequested &stop) {
    QStringList links;
    ScanPageLinks(pageText, stop, [&links](const QString &link) { links.append(link); });
    return links;
}

TextPack PackedPageLinks(const QString &pageText, const StopRequested &stop) {
    TextPack links;
    const auto keep = [&links](QStringView link) {
        links.append(link);
    };
    const Marks marks = FindMarks(pageText);
    ScanPass(pageText, QLatin1Char('"'), marks.doubleQuoted, marks.locs, stop, keep);
    ScanPass(pageText, QLatin1Char('\''), marks.singleQuoted, marks.locs, stop, keep);
    return links;
}

} // namespace pellucor
