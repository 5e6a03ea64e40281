#include "core/crawler/page_link_scan.h"

#include "core/text/ascii.h"

namespace pellucor {
namespace {

// The rule cuts the text after every link and searches what is left again. What is left is
// always a suffix of the page, and lower-casing keeps positions, so one lower-cased copy of the
// page and the offset where that suffix begins find the same links in the same order.
void ScanPass(const QString &text, const QString &lower, QChar quote, const StopRequested &stop,
              const std::function<void(const QString &)> &offer) {
    qsizetype rest = 0;
    const QString attribute = QStringLiteral(" href=") + quote;
    while (!stop.isSet()) {
        const qsizetype p = lower.indexOf(attribute, rest);
        if (p < 0)
            break;
        const qsizetype start = p + attribute.size();
        const qsizetype k = text.indexOf(quote, start);
        offer(k < 0 ? QString() : text.mid(start, k - start));
        rest = k < 0 ? start : k + 1;
    }
    const QString loc = QStringLiteral("<loc>");
    while (!stop.isSet()) {
        const qsizetype p = lower.indexOf(loc, rest);
        if (p < 0)
            break;
        const qsizetype start = p + loc.size();
        const qsizetype k = text.indexOf(QLatin1Char('<'), start);
        offer(k < 0 ? QString() : text.mid(start, k - start));
        rest = k < 0 ? start : k + 1;
    }
}

} // namespace

void ScanPageLinks(const QString &pageText, const StopRequested &stop,
                   const std::function<void(const QString &link)> &offer) {
    const QString lower = AsciiLower(pageText);
    ScanPass(pageText, lower, QLatin1Char('"'), stop, offer);
    ScanPass(pageText, lower, QLatin1Char('\''), stop, offer);
}

QStringList PageLinks(const QString &pageText, const StopRequested &stop) {
    QStringList links;
    ScanPageLinks(pageText, stop, [&links](const QString &link) { links.append(link); });
    return links;
}

} // namespace pellucor
