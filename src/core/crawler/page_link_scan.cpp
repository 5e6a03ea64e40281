#include "core/crawler/page_link_scan.h"

namespace pellucor {
namespace {

char16_t Lower(char16_t c) {
    return (c >= u'A' && c <= u'Z') ? char16_t(c + (u'a' - u'A')) : c;
}

// The first position p >= from where the text, lower-cased, holds marker (lower case), found
// through its character at index key, which is not a letter: that one character is searched
// for fast, the others are compared around it. No lower-cased copy of the page is made.
qsizetype FindLower(QStringView text, QStringView marker, qsizetype key, qsizetype from) {
    const QChar keyChar = marker.at(key);
    qsizetype q = from + key;
    while (true) {
        q = text.indexOf(keyChar, q);
        if (q < 0)
            return -1;
        const qsizetype p = q - key;
        if (p + marker.size() > text.size())
            return -1;
        qsizetype j = 0;
        while (j < marker.size() && Lower(text.at(p + j).unicode()) == marker.at(j).unicode())
            ++j;
        if (j == marker.size())
            return p;
        ++q;
    }
}

// The rule cuts the text after every link and searches what is left again. What is left is
// always a suffix of the page, and lower-casing keeps positions, so the page itself and the
// offset where that suffix begins find the same links in the same order.
// Where " href=" followed by a double quote, and by an apostrophe, begins (any letter case),
// in order: one search for "=" serves both passes.
struct HrefMarks {
    QList<qsizetype> doubleQuoted;
    QList<qsizetype> singleQuoted;
};

HrefMarks FindHrefs(QStringView text) {
    HrefMarks marks;
    constexpr qsizetype kEquals = 5; // " href" comes before the "="
    for (qsizetype q = text.indexOf(u'=', kEquals); q >= 0 && q + 1 < text.size();
         q = text.indexOf(u'=', q + 1)) {
        const char16_t quote = text.at(q + 1).unicode();
        if (quote != u'"' && quote != u'\'')
            continue;
        if (text.at(q - 5) != u' ' || Lower(text.at(q - 4).unicode()) != u'h' ||
            Lower(text.at(q - 3).unicode()) != u'r' || Lower(text.at(q - 2).unicode()) != u'e' ||
            Lower(text.at(q - 1).unicode()) != u'f')
            continue;
        (quote == u'"' ? marks.doubleQuoted : marks.singleQuoted).append(q - kEquals);
    }
    return marks;
}

template <typename Offer>
void ScanPass(const QString &text, QChar quote, const QList<qsizetype> &hrefs,
              const StopRequested &stop, const Offer &offer) {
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
    const QString loc = QStringLiteral("<loc>");
    while (!stop.isSet()) {
        const qsizetype p = FindLower(text, loc, 0, rest);
        if (p < 0)
            break;
        const qsizetype start = p + loc.size();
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
    const HrefMarks hrefs = FindHrefs(pageText);
    ScanPass(pageText, QLatin1Char('"'), hrefs.doubleQuoted, stop, offerText);
    ScanPass(pageText, QLatin1Char('\''), hrefs.singleQuoted, stop, offerText);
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
    const HrefMarks hrefs = FindHrefs(pageText);
    ScanPass(pageText, QLatin1Char('"'), hrefs.doubleQuoted, stop, keep);
    ScanPass(pageText, QLatin1Char('\''), hrefs.singleQuoted, stop, keep);
    return links;
}

} // namespace pellucor
