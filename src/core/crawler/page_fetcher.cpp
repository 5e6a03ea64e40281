#include "core/crawler/page_fetcher.h"

#include "core/net/http_client.h"
#include "core/net/request_options.h"
#include "core/text/body_decoder.h"

namespace pellucor {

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
