#pragma once

#include "core/net/http_client.h"

#include <QString>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace pellucor {

// GETs streamed into sinks of the caller's, several at once, on a thread of the pool's own. The
// connections stay open between transfers (one cache for the pool's life) and never more than
// `connections` lead to one host. Transfers keep moving whatever the caller does meanwhile
// (waits for a window, a message box, a slow disk); sinks and hooks run on the pool's thread.
class DownloadPool {
public:
    using Id = quint64;

    explicit DownloadPool(int connections);
    // Cuts off whatever still runs and waits for the thread.
    ~DownloadPool();
    DownloadPool(const DownloadPool &) = delete;
    DownloadPool &operator=(const DownloadPool &) = delete;

    // Starts GET url with options, its body going to sink, which must stay alive until the
    // transfer has been taken or cancelled.
    Id start(const HttpOptions &options, const QString &url, BodySink &sink);
    // Waits at most timeout for the transfer to end, returning early when any other one ends;
    // true when this one has.
    bool waitFor(Id id, std::chrono::milliseconds timeout);
    // True when the transfer has ended (or is unknown).
    bool finished(Id id) const;
    // Waits for the transfer to end and hands over its result; the pool forgets it. What a
    // callback of the transfer raised is raised here.
    HttpResult take(Id id);
    // Cuts the transfer off (when still running) and forgets it; on return the pool no longer
    // touches its sink.
    void cancel(Id id);

    int connections() const { return m_connections; }

private:
    struct Job;
    void drive();
    void settle(Job &job, bool cancelled);
    std::shared_ptr<Job> find(Id id) const;

    const int m_connections;
    void *m_multi = nullptr;
    mutable std::mutex m_mutex;
    std::condition_variable m_settled;
    std::unordered_map<Id, std::shared_ptr<Job>> m_jobs; // started, not yet taken or cancelled
    std::vector<std::shared_ptr<Job>> m_incoming;        // started, not yet seen by the thread
    Id m_nextId = 1;
    quint64 m_settledCount = 0; // transfers ended so far
    bool m_quit = false;
    std::thread m_thread; // last: it starts once everything above is ready
};

} // namespace pellucor
