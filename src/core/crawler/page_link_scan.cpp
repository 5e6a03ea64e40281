#include "core/crawler/page_link_scan.h"

#include "core/text/ascii.h"

namespace pellucor {
namespace {

void ScanPass(const QString &pageText, QChar quote, const StopRequested &stop,
              const std::function<void(const QString &)> &offer) {
    QString t = pageText;
    const QString attribute = QStringLiteral(" href=") + quote;
    while (!stop.isSet()) {
        const qsizetype p = AsciiLower(t).indexOf(attribute);
        if (p < 0)
            break;
        const QString s = t.mid(p + attribute.size());
        const qsizetype k = s.indexOf(quote);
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

} // namespace

void ScanPageLinks(const QString &pageText, const StopRequested &stop,
                   const std::function<void(const QString &link)> &offer) {
    ScanPass(pageText, QLatin1Char('"'), stop, offer);
    ScanPass(pageText, QLatin1Char('\''), stop, offer);
}

QStringList PageLinks(const QString &pageText, const StopRequested &stop) {
    QStringList links;
    ScanPageLinks(pageText, stop, [&links](const QString &link) { links.append(link); });
    return links;
}

} // namespace pellucor
