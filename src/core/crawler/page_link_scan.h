#pragma once

#include "core/options/stop_requested.h"
#include "core/text/text_pack.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace pellucor {

// Offers every link of a page to offer, in the order the crawl follows them: for the double
// quote, then the apostrophe, the values of " href=" attributes opened by that quote, then the
// "<loc>" entries of what follows the last href of that pass. The attribute must be written
// with one blank before href and nothing around "="; values go out untrimmed and undecoded; a
// value whose quote is never closed is offered empty. Sitemap entries are thus offered twice.
// Both loops end as soon as stop is set. Linear in the length of the page.
void ScanPageLinks(const QString &pageText, const StopRequested &stop,
                   const std::function<void(const QString &link)> &offer);

// Every value ScanPageLinks would offer, in the same order, for a caller that offers them
// itself (and tests stop before each offer). Ends early, like the scan, once stop is set.
QStringList PageLinks(const QString &pageText, const StopRequested &stop);

// The same values packed into one buffer: a page of a great many links costs their characters,
// not a string each.
TextPack PackedPageLinks(const QString &pageText, const StopRequested &stop);

} // namespace pellucor
