#include "core/net/download_pool.h"

#include "core/net/http_transfer.h"

#include <algorithm>
#include <curl/curl.h>

namespace pellucor {
namespace {

constexpr auto kPollStep = std::chrono::milliseconds(50);
// Idle connections kept besides the busy ones, so files spread over a few hosts each find
// theirs still open.
constexpr long kMinimumCachedConnections = 8;

HttpResult Stopped() {
    HttpResult result;
    result.failure = HttpFailure::Stopped;
    result.error = QStringLiteral("Transfer stopped.");
    return result;
}

} // namespace

struct DownloadPool::Job {
    HttpOptions options; // the transfer points at these
    std::unique_ptr<HttpTransfer> transfer;
    // Touched by the pool's thread alone.
    bool added = false;   // its easy handle belongs to the multi handle now
    bool settled = false; // over, as far as the thread is concerned
    // Guarded by the pool's mutex.
    bool done = false;
    bool cancelWanted = false;
    HttpResult result;
};

DownloadPool::DownloadPool(int connections) : m_connections(std::max(1, connections)) {
    NetworkLibrary::ensure();
    CURLM *multi = curl_multi_init();
    m_multi = multi;
    if (multi) {
        curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS, long(m_connections));
        curl_multi_setopt(multi, CURLMOPT_MAXCONNECTS,
                          std::max(long(m_connections), kMinimumCachedConnections));
        m_thread = std::thread([this] { drive(); });
    }
}

DownloadPool::~DownloadPool() {
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    if (m_thread.joinable()) {
        curl_multi_wakeup(static_cast<CURLM *>(m_multi));
        m_thread.join();
    }
    m_jobs.clear(); // the thread has let go of every handle
    m_incoming.clear();
    if (m_multi)
        curl_multi_cleanup(static_cast<CURLM *>(m_multi));
}

DownloadPool::Id DownloadPool::start(const HttpOptions &options, const QString &url,
                                     BodySink &sink) {
    auto job = std::make_shared<Job>();
    job->options = options;
    job->transfer = std::make_unique<HttpTransfer>(job->options, url, sink);
    const bool ready = m_multi && job->transfer->prepare();
    std::lock_guard lock(m_mutex);
    const Id id = m_nextId++;
    m_jobs.emplace(id, job);
    if (!ready) {
        job->done = true;
        job->result = job->transfer->result();
        if (job->result.ok()) {
            job->result.failure = HttpFailure::Other;
            job->result.error = QStringLiteral("Unable to start an HTTP request");
        }
        return id;
    }
    m_incoming.push_back(job);
    curl_multi_wakeup(static_cast<CURLM *>(m_multi));
    return id;
}

std::shared_ptr<DownloadPool::Job> DownloadPool::find(Id id) const {
    const auto found = m_jobs.find(id);
    return found == m_jobs.end() ? nullptr : found->second;
}

bool DownloadPool::waitFor(Id id, std::chrono::milliseconds timeout) {
    std::unique_lock lock(m_mutex);
    const std::shared_ptr<Job> job = find(id);
    const quint64 seen = m_settledCount;
    if (job)
        m_settled.wait_for(lock, timeout, [&] { return job->done || m_settledCount != seen; });
    return !job || job->done;
}

bool DownloadPool::finished(Id id) const {
    std::lock_guard lock(m_mutex);
    const std::shared_ptr<Job> job = find(id);
    return !job || job->done;
}

HttpResult DownloadPool::take(Id id) {
    std::shared_ptr<Job> job;
    {
        std::unique_lock lock(m_mutex);
        job = find(id);
        if (!job)
            return Stopped();
        m_settled.wait(lock, [&] { return job->done; });
        m_jobs.erase(id);
    }
    job->transfer->rethrowCaught();
    return job->result;
}

void DownloadPool::cancel(Id id) {
    std::unique_lock lock(m_mutex);
    const std::shared_ptr<Job> job = find(id);
    if (!job)
        return;
    if (!job->done) {
        job->cancelWanted = true;
        curl_multi_wakeup(static_cast<CURLM *>(m_multi));
        m_settled.wait(lock, [&] { return job->done; });
    }
    m_jobs.erase(id);
}

void DownloadPool::settle(Job &job, bool cancelled) {
    if (job.added) {
        curl_multi_remove_handle(static_cast<CURLM *>(m_multi), job.transfer->handle());
        job.added = false;
    }
    job.settled = true;
    {
        std::lock_guard lock(m_mutex);
        job.done = true;
        job.result = cancelled ? Stopped() : job.transfer->result();
        ++m_settledCount;
    }
    m_settled.notify_all();
}

void DownloadPool::drive() {
    auto *multi = static_cast<CURLM *>(m_multi);
    std::vector<std::shared_ptr<Job>> live;
    std::vector<Job *> cancelled;
    while (true) {
        cancelled.clear();
        {
            std::lock_guard lock(m_mutex);
            if (m_quit)
                break;
            for (std::shared_ptr<Job> &job : m_incoming)
                live.push_back(std::move(job));
            m_incoming.clear();
            for (const auto &job : live) {
                if (job->cancelWanted)
                    cancelled.push_back(job.get());
            }
        }
        for (Job *job : cancelled)
            settle(*job, true);

        const auto now = HttpTransfer::Clock::now();
        auto wait = kPollStep;
        for (const auto &job : live) {
            if (job->settled || job->added)
                continue;
            // Not started yet, or waiting for its next hop (a redirect, a pause a busy server
            // asked for).
            if (job->transfer->stopWhileWaiting()) {
                settle(*job, false);
            } else if (now >= job->transfer->notBefore()) {
                job->transfer->restartReadClock();
                job->added = curl_multi_add_handle(multi, job->transfer->handle()) == CURLM_OK;
                if (!job->added && job->transfer->hopFinished(CURLE_FAILED_INIT))
                    settle(*job, false);
            } else {
                const auto due = std::chrono::duration_cast<std::chrono::milliseconds>(
                    job->transfer->notBefore() - now);
                wait = std::clamp(due, std::chrono::milliseconds(1), wait);
            }
        }

        int running = 0;
        curl_multi_perform(multi, &running);
        int left = 0;
        while (CURLMsg *message = curl_multi_info_read(multi, &left)) {
            if (message->msg != CURLMSG_DONE)
                continue;
            const auto found = std::find_if(live.begin(), live.end(), [&](const auto &job) {
                return job->added && job->transfer->handle() == message->easy_handle;
            });
            if (found == live.end())
                continue;
            Job &job = **found;
            const CURLcode code = message->data.result;
            curl_multi_remove_handle(multi, job.transfer->handle());
            job.added = false;
            if (job.transfer->hopFinished(code))
                settle(job, false);
        }
        for (const auto &job : live) {
            if (job->added && job->transfer->mustAbort())
                settle(*job, false);
        }
        std::erase_if(live, [](const auto &job) { return job->settled; });
        curl_multi_poll(multi, nullptr, 0, int(wait.count()), nullptr);
    }
    // Ending: whatever still runs is cut off here, and nobody waits for it in vain.
    for (const auto &job : live) {
        if (!job->settled)
            settle(*job, true);
    }
}

} // namespace pellucor
