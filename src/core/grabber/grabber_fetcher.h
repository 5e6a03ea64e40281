#pragma once

#include "core/grabber/grabber_state.h"

#include <QString>

#include <functional>

namespace pellucor::urlgrabber {

// GETs url with the grabber's timeouts and agent, following up to 15 redirects, and returns the
// body decoded as DecodeFetchedBody does. gzip and deflate are offered and decoded only when
// zlibCompression is on. Unlike the crawl's fetch, every failure (network, TLS, time-out, an
// HTTP error status, too many redirects) raises Error with its message, and nothing can cut
// the request off. onRedirect, when set, hears each redirect's new location before it is
// followed.
QString FetchGrabberPage(const QString &url, const GrabberOptions &options, bool zlibCompression,
                         const std::function<void(const QString &location)> &onRedirect = {});

} // namespace pellucor::urlgrabber
