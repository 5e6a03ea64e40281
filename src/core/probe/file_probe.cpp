/*
 * Finds out the size and type of many files without fetching their contents. Up to width HEAD
 * requests are started ahead and queued with their index; the oldest is always taken first, so
 * done is called in the order of urls, on the caller's thread. A slow answer therefore holds back
 * the reports behind it.
 */
#include "core/probe/file_probe.h"

#include "core/net/fetch_pool.h"
#include "core/net/request_options.h"

#include <deque>

namespace pellucor {
namespace {

// HEAD refused as such: the file may still be there for a GET.
bool HeadRefused(const HttpResult &result) {
    // Other statuses, such as 404, are taken as the answer about the file itself and bring no
    // second request.
    return result.failure == HttpFailure::HttpStatus &&
           (result.status == 405 || result.status == 501 || result.status == 403);
}

FileFacts FactsOf(const HttpResult &result) {
    FileFacts facts;
    if (!result.ok()) {
        facts.error = result.error;
        return facts;
    }
    facts.size = result.contentLength;
    // Parameters are dropped: "text/html; charset=utf-8" gives "text/html".
    facts.type = result.contentType.section(QLatin1Char(';'), 0, 0).trimmed();
    return facts;
}

} // namespace

void ProbeFiles(const QStringList &urls, const HttpOptions &options, int connections,
                const StopRequested &stop,
                const std::function<void(qsizetype index, const FileFacts &facts)> &done,
                const QList<QList<QByteArray>> &extraHeaders) {
    HttpOptions head = options;
    head.method = HttpOptions::Method::Head;
    head.decodeContent = false; // the size on the wire is the size of the file
    head.stopHook = StopHook(stop);
    // Copied after the changes above, so the fallback shares the stop hook and the undecoded size.
    HttpOptions get = head;
    get.method = HttpOptions::Method::GetHeaders;
    const int width = std::max(1, connections);
    FetchPool heads(head, width);
    FetchPool gets(get, 1);

    std::deque<std::pair<qsizetype, FetchPool::Id>> waiting;
    qsizetype next = 0;
    while (!stop.isSet() && (next < urls.size() || !waiting.empty())) {
        while (next < urls.size() && qsizetype(waiting.size()) < width) {
            waiting.emplace_back(next, heads.start(urls.at(next), extraHeaders.value(next)));
            ++next;
        }
        const auto [index, id] = waiting.front();
        waiting.pop_front();
        HttpResult result = heads.take(id).result;
        if (HeadRefused(result) && !stop.isSet())
            result = gets.take(gets.start(urls.at(index), extraHeaders.value(index))).result;
        // Checked again after the wait, as a result cut off by the stop would be reported as an
        // error of the file.
        if (stop.isSet())
            break;
        done(index, FactsOf(result));
    }
}

} // namespace pellucor
