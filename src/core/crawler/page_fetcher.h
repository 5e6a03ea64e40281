#pragma once

#include "core/options/crawl_options.h"
#include "core/options/stop_requested.h"

#include <QString>

#include <functional>

namespace pellucor {

// GETs url with the timeouts and agent of options (content codings always offered) and returns
// the body as text, decoded by DecodeFetchedBody. Never reports a failure: a page that cannot
// be fetched gives whatever body bytes arrived, usually none. onRedirect, when set, hears each
// redirect's new location before it is followed.
QString FetchPage(const QString &url, const CrawlOptions &options, const StopRequested &stop,
                  const std::function<void(const QString &location)> &onRedirect = {});

} // namespace pellucor
