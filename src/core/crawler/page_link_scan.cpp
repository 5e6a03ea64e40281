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
template <typename Offer>
void ScanPass(const QString &text, QChar quote, const StopRequested &stop, const Offer &offer) {
    qsizetype rest = 0;
    const QString attribute = QStringLiteral(" href=") + quote;
    const qsizetype equals = attribute.size() - 2; // the "=" of the attribute
    while (!stop.isSet()) {
        const qsizetype p = FindLower(text, attribute, equals, rest);
        if (p < 0)
            break;
        const qsizetype start = p + attribute.size();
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
    ScanPass(pageText, QLatin1Char('"'), stop, offerText);
    ScanPass(pageText, QLatin1Char('\''), stop, offerText);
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
    ScanPass(pageText, QLatin1Char('"'), stop, keep);
    ScanPass(pageText, QLatin1Char('\''), stop, keep);
    return links;
}

} // namespace pellucor
