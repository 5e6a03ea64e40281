#pragma once

#include <QString>

#include <functional>

namespace pellucor::urlgrabber {

// Where a value was found, which decides how it is admitted.
enum class GrabbedLinkKind {
    Href,    // " href=" + quote
    Src,     // " src=" + quote
    DataSrc, // " data-src=" + quote
    Loc,     // a sitemap "<loc>" entry
};

// Offers the link values of a page in the grabber's order: a pass for the double quote, then
// one for the apostrophe; within a pass the href values, then the src values after the last
// href, then the data-src values after the last src, then the "<loc>" entries after that. Each
// attribute needs one blank before its name and nothing around "="; markers match in any letter
// case; values go out untrimmed and undecoded, and a value whose end is never found is offered
// empty and ends its loop. One pass over the text per loop: the remaining text is always a
// suffix of the page, so one lower-cased copy and a moving offset serve every search.
void ScanGrabberLinks(const QString &pageText,
                      const std::function<void(GrabbedLinkKind kind, const QString &value)> &offer);

} // namespace pellucor::urlgrabber
