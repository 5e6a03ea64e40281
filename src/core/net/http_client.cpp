/*
 * Runs one HTTP request at a time to completion on the calling thread, and keeps the process-wide
 * extra CA path. get() and post() each build a fresh HttpTransfer and pass it to Drive(), which
 * loops over its hops: wait until the hop may begin, run it on a multi handle, then let the
 * transfer decide whether another follows. The CA path is shared between threads under a mutex.
 */
#include "core/net/http_client.h"

#include "core/net/http_transfer.h"

#include <QMutex>

#include <chrono>
#include <curl/curl.h>
#include <memory>
#include <thread>

namespace pellucor {
namespace {

constexpr int kPollStepMs = 50;

struct MultiDeleter {
    void operator()(CURLM *multi) const { curl_multi_cleanup(multi); }
};

// The easy handle belongs to the multi handle exactly as long as this lives.
class ScopedTransferAdd {
public:
    ScopedTransferAdd(CURLM *multi, CURL *easy) : m_multi(multi), m_easy(easy) {
        m_added = curl_multi_add_handle(multi, easy) == CURLM_OK;
    }
    ~ScopedTransferAdd() {
        if (m_added)
            curl_multi_remove_handle(m_multi, m_easy);
    }
    bool added() const { return m_added; }

private:
    CURLM *m_multi;
    CURL *m_easy;
    bool m_added = false;
};

// Drives transfer to its end on a multi handle of its own, on the caller's thread. The multi
// interface with short polls lets the read time-out and the stop hook act within about 100 ms;
// the easy interface would check them only once a second.
HttpResult Drive(HttpTransfer &transfer) {
    if (!transfer.prepare())
        return transfer.result();
    // One multi handle serves every hop, so its connection cache lets a redirect to the same host
    // reuse a live connection.
    std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
    if (!multi) {
        HttpResult result;
        result.failure = HttpFailure::Other;
        result.error = QStringLiteral("Unable to start an HTTP request");
        return result;
    }

    while (true) {
        bool aborted = false;
        // The pause is slept in short steps so that a stop is noticed during it: with 120 ms to
        // wait, the checks come at about 0, 50 and 100 ms, and the hop begins near 150 ms.
        while (HttpTransfer::Clock::now() < transfer.notBefore()) {
            if (transfer.stopWhileWaiting()) {
                aborted = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(kPollStepMs));
        }
        if (aborted)
            break;
        transfer.restartReadClock();

        CURLcode code = CURLE_OK;
        {
            ScopedTransferAdd add(multi.get(), transfer.handle());
            if (!add.added()) {
                code = CURLE_FAILED_INIT;
            } else {
                while (true) {
                    int running = 0;
                    if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
                        code = CURLE_FAILED_INIT;
                        break;
                    }
                    // Tested before mustAbort(), so a hop that completed in this very step counts
                    // as finished, not as cut off.
                    if (running == 0) {
                        int left = 0;
                        CURLMsg *message = curl_multi_info_read(multi.get(), &left);
                        code = (message && message->msg == CURLMSG_DONE) ? message->data.result
                                                                          : CURLE_OK;
                        break;
                    }
                    if (transfer.mustAbort()) {
                        aborted = true;
                        break;
                    }
                    curl_multi_poll(multi.get(), nullptr, 0, kPollStepMs, nullptr);
                }
            }
        }
        // After an abort hopFinished() is skipped, so no further hop can begin; otherwise false
        // from it means another round.
        if (aborted || transfer.hopFinished(code))
            break;
    }
    // Exceptions from callbacks surface only here, once libcurl's C code is no longer on the
    // stack.
    transfer.rethrowCaught();
    return transfer.result();
}

} // namespace

HttpClient::HttpClient(HttpOptions options) : m_options(std::move(options)) {}

HttpResult HttpClient::get(const QString &url, BodySink &sink) const {
    HttpTransfer transfer(m_options, url, sink);
    return Drive(transfer);
}

HttpResult HttpClient::post(const QString &url, const HttpPost &post, BodySink &sink) const {
    HttpTransfer transfer(m_options, url, sink);
    transfer.setPost(post);
    return Drive(transfer);
}

namespace {
QMutex g_settingsMutex;
// The environment is read once, on the first call. Callers must hold g_settingsMutex while they
// use the returned reference.
QString &ExtraCaFileStorage() {
    static QString path = qEnvironmentVariable("PELLUCOR_CA_FILE");
    return path;
}
} // namespace

QString NetSettings::extraCaFile() {
    QMutexLocker lock(&g_settingsMutex);
    // The return value is copied before the lock is released.
    return ExtraCaFileStorage();
}

void NetSettings::setExtraCaFile(const QString &path) {
    QMutexLocker lock(&g_settingsMutex);
    ExtraCaFileStorage() = path;
}

} // namespace pellucor
