#include "core/net/fetch_pool.h"

#include "core/net/http_transfer.h"

#include <algorithm>
#include <curl/curl.h>
#include <deque>

namespace pellucor {
namespace {
constexpr int kPollStepMs = 50;
// What a transfer not yet taken costs besides its body (its result, its address, the
// bookkeeping), counted against the ahead budget so that a site of empty pages is bounded too.
constexpr qint64 kJobOverhead = 1024;
} // namespace

// A body in memory, up to the cap, that tells the pool what it holds and asks its transfer to
// wait while the bodies fetched ahead fill the budget.
class FetchPool::Sink : public MemorySink {
public:
    Sink(FetchPool &pool, Job &job, qint64 cap) : MemorySink(cap), m_pool(pool), m_job(job) {}
    bool write(const char *bytes, qsizetype size) override;
    bool holdBack() override;

private:
    FetchPool &m_pool;
    Job &m_job;
};

struct FetchPool::Job {
    Id id = 0;
    QString url;
    HttpOptions options;
    std::unique_ptr<Sink> sink;
    QStringList redirects;
    std::unique_ptr<HttpTransfer> transfer; // while it is under way
    HttpResult result;                      // once done
    std::exception_ptr caught;
    bool queued = true;  // waiting for a connection
    bool added = false;  // its easy handle belongs to the multi handle now
    bool paused = false; // held back by the budget
    bool done = false;
};

bool FetchPool::Sink::write(const char *bytes, qsizetype size) {
    const qsizetype before = data().size();
    const bool kept = MemorySink::write(bytes, size);
    m_pool.m_held += data().size() - before;
    return kept;
}

bool FetchPool::Sink::holdBack() {
    if (&m_job == m_pool.m_target || !m_pool.overBudget())
        return false;
    m_job.paused = true;
    return true;
}

FetchPool::FetchPool(HttpOptions options, int connections, qint64 bodyCap)
    : m_options(std::move(options)), m_connections(std::max(1, connections)), m_bodyCap(bodyCap) {
    CURLM *multi = curl_multi_init();
    m_multi = multi;
    if (multi) {
        // The pool itself begins no more than this many; libcurl is told as well, so that it
        // never opens a second connection where it could wait for a kept-alive one.
        const long cap = m_connections;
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

bool FetchPool::hasRoom() const {
    return m_unfinished < m_connections && !overBudget();
}

void FetchPool::detach(Job &job) {
    if (job.added) {
        curl_multi_remove_handle(static_cast<CURLM *>(m_multi), job.transfer->handle());
        job.added = false;
    }
}

void FetchPool::finish(Job &job) {
    detach(job);
    if (job.transfer) {
        try {
            job.transfer->rethrowCaught();
        } catch (...) {
            job.caught = std::current_exception();
        }
        job.result = job.transfer->result();
        // A finished transfer lets its handle go: pages fetched ahead keep only their bodies.
        job.transfer.reset();
        m_under.removeOne(&job);
    }
    job.paused = false;
    job.queued = false;
    job.done = true;
    --m_unfinished;
}

// Gives back the connection of a transfer held back by the budget, to begin it again later
// from the start: the awaited page needs the connection, and the budget cannot free itself
// before that page is taken.
void FetchPool::requeue(Job &job) {
    detach(job);
    job.transfer.reset();
    m_under.removeOne(&job);
    m_held -= job.sink->data().size();
    job.sink = std::make_unique<Sink>(*this, job, m_bodyCap);
    job.redirects.clear();
    job.paused = false;
    job.queued = true;
    m_queue.insert(std::lower_bound(m_queue.begin(), m_queue.end(), &job,
                                    [](const Job *a, const Job *b) { return a->id < b->id; }),
                   &job);
}

FetchPool::Id FetchPool::start(const QString &url, const QList<QByteArray> &extraHeaders) {
    auto job = std::make_shared<Job>();
    job->id = m_nextId++;
    job->url = url;
    job->options = m_options;
    job->options.requestHeaders += extraHeaders;
    Job *raw = job.get();
    job->options.onRedirect = [raw](const QString &location) {
        raw->redirects.append(location);
    };
    job->sink = std::make_unique<Sink>(*this, *job, m_bodyCap);
    m_jobs.insert(job->id, job);
    m_queue.push_back(job.get());
    m_held += kJobOverhead;
    ++m_unfinished;
    return job->id;
}

bool FetchPool::activate(Job &job) {
    job.queued = false;
    const auto waiting = std::find(m_queue.begin(), m_queue.end(), &job);
    if (waiting != m_queue.end())
        m_queue.erase(waiting);
    job.transfer = std::make_unique<HttpTransfer>(job.options, job.url, *job.sink);
    m_under.append(&job);
    if (!m_multi || !job.transfer->prepare()) {
        finish(job);
        return false;
    }
    return true;
}

FetchPool::Fetched FetchPool::take(Id id) {
    const std::shared_ptr<Job> job = m_jobs.value(id);
    if (!job)
        return {};
    if (!job->done)
        pump(job.get(), true);
    m_jobs.remove(id);
    m_held -= job->sink->data().size() + kJobOverhead;
    Fetched fetched{job->result, job->sink->data(), job->redirects, job->sink->cut()};
    job->sink.reset();
    // The caller scans what it took before it drives the pool again: let the others go on
    // now, with the room this body leaves.
    pump(nullptr, false);
    if (job->caught)
        std::rethrow_exception(job->caught);
    return fetched;
}

void FetchPool::pump(Job *target, bool wait) {
    auto *multi = static_cast<CURLM *>(m_multi);
    m_target = target;
    // Nobody drove the transfers while the caller worked: that silence is not the servers'.
    for (Job *job : std::as_const(m_under)) {
        job->transfer->restartReadClock();
    }
    while (true) {
        if (m_refill && hasRoom())
            m_refill();

        // Begin waiting transfers in the order they were started, the awaited one first.
        if (target && target->queued && int(m_under.size()) >= m_connections) {
            Job *latest = nullptr;
            for (Job *job : std::as_const(m_under)) {
                if (job->paused && (!latest || job->id > latest->id))
                    latest = job;
            }
            if (latest)
                requeue(*latest);
        }
        if (target && target->queued && int(m_under.size()) < m_connections)
            activate(*target);
        while (!m_queue.empty() && int(m_under.size()) < m_connections) {
            activate(*m_queue.front());
        }

        const auto now = HttpTransfer::Clock::now();
        for (qsizetype i = 0; i < m_under.size(); ++i) {
            Job *job = m_under.at(i);
            if (job->added)
                continue;
            // Waiting for its next hop (a redirect, or the pause a busy server asked for).
            if (job->transfer->stopWhileWaiting()) {
                finish(*job);
                --i;
            } else if (now >= job->transfer->notBefore()) {
                job->transfer->restartReadClock();
                job->added = curl_multi_add_handle(multi, job->transfer->handle()) == CURLM_OK;
                if (!job->added && job->transfer->hopFinished(CURLE_FAILED_INIT)) {
                    finish(*job);
                    --i;
                }
            }
        }
        for (Job *job : std::as_const(m_under)) {
            if (job->paused && job->added && (job == target || !overBudget())) {
                job->paused = false; // the callback may hold it back again at once
                job->transfer->restartReadClock();
                curl_easy_pause(job->transfer->handle(), CURLPAUSE_CONT);
            }
        }

        int running = 0;
        curl_multi_perform(multi, &running);
        int left = 0;
        while (CURLMsg *message = curl_multi_info_read(multi, &left)) {
            if (message->msg != CURLMSG_DONE)
                continue;
            for (Job *job : std::as_const(m_under)) {
                if (!job->added || job->transfer->handle() != message->easy_handle)
                    continue;
                const CURLcode code = message->data.result;
                detach(*job);
                job->paused = false;
                if (job->transfer->hopFinished(code))
                    finish(*job);
                break;
            }
        }
        for (qsizetype i = 0; i < m_under.size(); ++i) {
            Job *job = m_under.at(i);
            if (!job->added)
                continue;
            if (job->paused)
                job->transfer->restartReadClock(); // waiting on us, not on the server
            if (job->transfer->mustAbort()) {
                finish(*job);
                --i;
            }
        }
        if (!wait || !target || target->done)
            break;
        curl_multi_poll(multi, nullptr, 0, kPollStepMs, nullptr);
    }
    m_target = nullptr;
}

} // namespace pellucor
