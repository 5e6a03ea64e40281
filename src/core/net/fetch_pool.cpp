#include "core/net/fetch_pool.h"

#include "core/net/http_transfer.h"

#include <curl/curl.h>

#include <algorithm>
#include <thread>

namespace pellucor {
namespace {
constexpr int kPollStepMs = 50;
}

struct FetchPool::Job {
    explicit Job(qint64 cap) : sink(cap) {}
    HttpOptions options;
    MemorySink sink;
    QStringList redirects;
    std::unique_ptr<HttpTransfer> transfer;
    bool added = false; // its easy handle belongs to the multi handle now
    bool done = false;
};

FetchPool::FetchPool(HttpOptions options, int connections, qint64 bodyCap)
    : m_options(std::move(options)), m_bodyCap(bodyCap) {
    CURLM *multi = curl_multi_init();
    m_multi = multi;
    if (multi) {
        const long cap = std::max(1, connections);
        curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS, cap);
        curl_multi_setopt(multi, CURLMOPT_MAX_TOTAL_CONNECTIONS, cap);
        curl_multi_setopt(multi, CURLMOPT_MAXCONNECTS, cap);
    }
}

FetchPool::~FetchPool() {
    for (const auto &job : std::as_const(m_jobs))
        detach(*job);
    m_jobs.clear();
    if (m_multi)
        curl_multi_cleanup(static_cast<CURLM *>(m_multi));
}

void FetchPool::detach(Job &job) {
    if (job.added) {
        curl_multi_remove_handle(static_cast<CURLM *>(m_multi), job.transfer->handle());
        job.added = false;
    }
}

void FetchPool::finish(Job &job) {
    detach(job);
    job.done = true;
}

FetchPool::Id FetchPool::start(const QString &url) {
    auto job = std::make_shared<Job>(m_bodyCap);
    job->options = m_options;
    Job *raw = job.get();
    job->options.onRedirect = [raw](const QString &location) { raw->redirects.append(location); };
    job->transfer = std::make_unique<HttpTransfer>(job->options, url, job->sink);
    if (!m_multi || !job->transfer->prepare())
        job->done = true;
    const Id id = m_nextId++;
    m_jobs.insert(id, job);
    return id;
}

int FetchPool::active() const {
    int count = 0;
    for (const auto &job : std::as_const(m_jobs))
        count += job->done ? 0 : 1;
    return count;
}

FetchPool::Fetched FetchPool::take(Id id) {
    const std::shared_ptr<Job> job = m_jobs.value(id);
    if (!job)
        return {};
    if (!job->done)
        drive(*job);
    m_jobs.remove(id);
    job->transfer->rethrowCaught();
    return {job->transfer->result(), job->sink.data(), job->redirects, job->sink.cut()};
}

void FetchPool::drive(Job &target) {
    auto *multi = static_cast<CURLM *>(m_multi);
    // Nobody drove the transfers while the caller worked: that silence is not the servers'.
    for (const auto &job : std::as_const(m_jobs)) {
        if (!job->done)
            job->transfer->restartReadClock();
    }
    while (!target.done) {
        const auto now = HttpTransfer::Clock::now();
        for (const auto &job : std::as_const(m_jobs)) {
            if (job->done || job->added)
                continue;
            // Waiting for its next hop (a redirect, or the pause a busy server asked for).
            if (job->transfer->stopWhileWaiting()) {
                finish(*job);
            } else if (now >= job->transfer->notBefore()) {
                job->transfer->restartReadClock();
                job->added = curl_multi_add_handle(multi, job->transfer->handle()) == CURLM_OK;
                if (!job->added && job->transfer->hopFinished(CURLE_FAILED_INIT))
                    finish(*job);
            }
        }

        int running = 0;
        curl_multi_perform(multi, &running);
        int left = 0;
        while (CURLMsg *message = curl_multi_info_read(multi, &left)) {
            if (message->msg != CURLMSG_DONE)
                continue;
            for (const auto &job : std::as_const(m_jobs)) {
                if (!job->added || job->transfer->handle() != message->easy_handle)
                    continue;
                const CURLcode code = message->data.result;
                detach(*job);
                if (job->transfer->hopFinished(code))
                    job->done = true;
                break;
            }
        }
        for (const auto &job : std::as_const(m_jobs)) {
            if (job->added && job->transfer->mustAbort())
                finish(*job);
        }
        if (target.done)
            break;
        curl_multi_poll(multi, nullptr, 0, kPollStepMs, nullptr);
    }
}

} // namespace pellucor
