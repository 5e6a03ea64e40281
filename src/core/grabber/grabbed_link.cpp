#include "core/grabber/grabbed_link.h"

#include "core/crawler/url_functions.h"
#include "core/grabber/grabber_url_functions.h"
#include "core/text/ascii.h"

namespace pellucor::urlgrabber {
namespace {

const QString kSchemeMark = QStringLiteral("://");
const QString kJavascript = QStringLiteral("javascript:");

// Resolves link against the folder base (not empty).
QString AgainstBase(const QString &link, const QString &base, const QString &pageUrl) {
    QString b = base;
    if (!b.contains(kSchemeMark) && !b.startsWith(QLatin1Char('/')))
        b = ParentPath(pageUrl, 1) + QLatin1Char('/') + b; // relative to the page's folder
    QString l = link;
    // A protocol-relative link names its own host: the base has no say in it. Left alone here,
    // it takes the page's scheme below.
    if (l.contains(kSchemeMark) || (l.size() > 2 && l.startsWith(QLatin1String("//"))))
        return l;
    if (l.startsWith(QLatin1String("/.."))) {
        while (l.startsWith(QLatin1String("/..")))
            l.remove(0, 3);
        if (b.contains(kSchemeMark))
            l = UrlOrigin(b) + l;
    } else if (l.startsWith(QLatin1Char('/'))) {
        if (b.contains(kSchemeMark))
            l = UrlOrigin(b) + l;
    } else if (l.startsWith(QLatin1String("../"))) {
        const int steps = CountDotDotSteps(l);
        while (l.startsWith(QLatin1String("../")))
            l.remove(0, 3);
        // The climb stops at the base's host: more steps than folders would otherwise leave
        // "http:/" or "http:", or nothing at all, which then lands on the page's own host.
        QString parent = ParentPath(b, steps);
        if (parent.endsWith(QLatin1String(":/")) ||
            (b.contains(kSchemeMark) && parent.size() < UrlOrigin(b).size()))
            parent = UrlOrigin(b);
        l = parent + QLatin1Char('/') + l;
    } else {
        l = b + l;
    }
    return l;
}

} // namespace

std::optional<QString> GrabbedLinkAddress(const QString &link, const QString &pageUrl,
                                          const QString &baseHref) {
    // Tested before the base is applied as well, so a base tag cannot turn a script link into
    // an address.
    if (link.startsWith(kJavascript))
        return std::nullopt;
    QString base = baseHref;
    if (!base.endsWith(QLatin1Char('/')))
        base.truncate(base.lastIndexOf(QLatin1Char('/')) + 1); // no "/" at all: empty

    QString l = base.isEmpty() ? link : AgainstBase(link, base, pageUrl);
    while (l.startsWith(QLatin1String("/../")))
        l.remove(0, 3);
    l = ResolveProtocolRelative(l, pageUrl);
    if (l.startsWith(kJavascript))
        return std::nullopt;

    l = ResolveLink(l, pageUrl);
    const qsizetype fragment = l.indexOf(QLatin1Char('#'));
    if (fragment >= 0)
        l.truncate(fragment);
    return l;
}

bool PassesContainsFilter(const QString &link, const QString &contains) {
    return contains.isEmpty() || AsciiLower(link).contains(AsciiLower(contains));
}

} // namespace pellucor::urlgrabber
