#pragma once

#include <QString>

#include <optional>

namespace pellucor::urlgrabber {

// The address a link found by the grabber stands for, or nothing when it is refused outright
// (a "javascript:" link). link is the value as found, pageUrl the page's address and baseHref
// the page's base address (both empty for a mailto: value; baseHref empty for a sitemap entry
// or a page without a base). The base address is cut back to its folder, a relative base is
// taken relative to the page's folder, and a link without "://" is resolved against it; then
// leading "/../" steps go, a protocol-relative link takes the page's scheme, ResolveLink does
// the rest and the fragment is cut off.
std::optional<QString> GrabbedLinkAddress(const QString &link, const QString &pageUrl,
                                          const QString &baseHref);

// The Contains filter of Ekle: an empty filter passes everything; otherwise the link must
// contain the filter text, ASCII letters compared without regard to case. Nothing is trimmed.
bool PassesContainsFilter(const QString &link, const QString &contains);

} // namespace pellucor::urlgrabber
