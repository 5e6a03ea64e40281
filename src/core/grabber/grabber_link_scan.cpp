/*
 * Finds link values by searching for fixed marker texts and hands each to the callback as soon as
 * it is found. Markers are sought in a lower-cased copy and values cut from the original, so both
 * must keep the same positions.
 */
#include "core/grabber/grabber_link_scan.h"

#include "core/text/ascii.h"

namespace pellucor::urlgrabber {
namespace {

struct Loop {
    GrabbedLinkKind kind;
    QString marker;
    QChar end;
};

} // namespace

void ScanGrabberLinks(
    const QString &pageText,
    const std::function<void(GrabbedLinkKind kind, const QString &value)> &offer) {
    const QString lower = AsciiLower(pageText);
    for (const QChar quote : {QLatin1Char('"'), QLatin1Char('\'')}) {
        const Loop loops[] = {
            {GrabbedLinkKind::Href, QStringLiteral(" href=") + quote, quote},
            {GrabbedLinkKind::Src, QStringLiteral(" src=") + quote, quote},
            {GrabbedLinkKind::DataSrc, QStringLiteral(" data-src=") + quote, quote},
            {GrabbedLinkKind::Loc, QStringLiteral("<loc>"), QLatin1Char('<')},
        };
        // Shared by the four loops of a pass and set back for the next quote. The "<loc>" marker
        // holds no quote, so both passes look for it.
        qsizetype rest = 0; // where what is left of the page begins
        for (const Loop &loop : loops) {
            for (;;) {
                const qsizetype found = lower.indexOf(loop.marker, rest);
                if (found < 0)
                    break;
                const qsizetype value = found + loop.marker.size();
                const qsizetype end = pageText.indexOf(loop.end, value);
                if (end < 0) {
                    offer(loop.kind, QString());
                    // A later marker would itself contain the missing end character, so the next
                    // search finds nothing and the loop ends.
                    rest = value;
                } else {
                    offer(loop.kind, pageText.mid(value, end - value));
                    rest = end + 1;
                }
            }
        }
    }
}

} // namespace pellucor::urlgrabber
