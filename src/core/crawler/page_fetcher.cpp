#include "core/crawler/page_fetcher.h"

#include "core/net/http_client.h"
#include "core/text/body_decoder.h"

namespace pellucor {

std::function<bool()> StopHook(const StopRequested &stop) {
    return [&stop] {
        return stop.isSet();
    };
}

HttpOptions RequestOptions(const CrawlOptions &options, const StopRequested &stop) {
    HttpOptions http;
    http.connectTimeoutMs = options.ConnectionTimeout;
    http.readTimeoutMs = options.ResponseTimeout;
    http.userAgent = options.Agent;
    http.maxRedirects = 9;
    http.minSpeedBytes = options.MinimumSpeed;
    http.minSpeedSeconds = options.MinimumSpeedSeconds;
    http.stopHook = StopHook(stop);
    return http;
}

QString FetchPage(const QString &url, const CrawlOptions &options, const StopRequested &stop,
                  const std::function<void(const QString &location)> &onRedirect) {
    HttpOptions http = RequestOptions(options, stop);
    http.decodeContent = true; // pages always offer the content codings
    http.onRedirect = onRedirect;

    MemorySink body(options.MaxPageSize);
    HttpClient(http).get(url, body); // a failure leaves the bytes that did arrive
    return DecodeFetchedBody(body.data());
}

} // namespace pellucor
