#pragma once

#include "core/crawler/crawl_options.h"
#include "core/crawler/stop_requested.h"
#include "core/net/http_client.h"

#include <QString>

#include <functional>

namespace pellucor {

// The progress hook of every crawl and download transfer: cuts the transfer off as soon as a
// stop has been requested.
std::function<bool()> StopHook(const StopRequested &stop);

// The options every crawl, download and page request starts from: the time-outs, agent and
// speed floor of options, at most 9 redirects, cut off as soon as stop is set.
HttpOptions RequestOptions(const CrawlOptions &options, const StopRequested &stop);

// GETs url with the timeouts and agent of options (content codings always offered) and returns
// the body as text, decoded by DecodeFetchedBody. Never reports a failure: a page that cannot
// be fetched gives whatever body bytes arrived, usually none. onRedirect, when set, hears each
// redirect's new location before it is followed.
QString FetchPage(const QString &url, const CrawlOptions &options, const StopRequested &stop,
                  const std::function<void(const QString &location)> &onRedirect = {});

} // namespace pellucor
