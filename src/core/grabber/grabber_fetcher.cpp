#include "core/grabber/grabber_fetcher.h"

#include "core/error.h"
#include "core/net/http_client.h"
#include "core/options/defaults.h"
#include "core/text/body_decoder.h"

namespace pellucor::urlgrabber {

QString FetchGrabberPage(const QString &url, const GrabberOptions &options, bool zlibCompression,
                         const std::function<void(const QString &location)> &onRedirect) {
    HttpOptions http = options.Request;
    http.connectTimeoutMs = options.ConnectionTimeout;
    http.readTimeoutMs = options.ResponseTimeout;
    http.userAgent = options.Agent;
    http.maxRedirects = 15;
    http.decodeContent = zlibCompression;
    http.onRedirect = onRedirect;

    MemorySink body(defaults::kMaxPageSize); // one huge page must not take all the memory

    const HttpResult result = HttpClient(http).get(url, body);
    // A page past the cap is scanned as far as it got, like a crawl's.
    if (!result.ok() && !body.cut())
        throw Error(result.error);
    return DecodeFetchedBody(body.data());
}

} // namespace pellucor::urlgrabber
