#pragma once

#include "core/net/http_client.h"

#include <QByteArray>
#include <QHash>
#include <QStringList>

#include <memory>

namespace pellucor {

// Several GETs at once over one connection cache (kept alive for the life of the pool), with
// at most `connections` connections to any host. The pool runs on its caller's thread: its
// transfers move only while take() waits, so no lock is needed and nothing happens behind the
// caller's back. Bodies are kept in memory.
class FetchPool {
public:
    using Id = quint64;

    struct Fetched {
        HttpResult result;
        QByteArray body;       // what arrived, also when the transfer failed part-way
        QStringList redirects; // each new location, in the order they were followed
        bool cut = false;      // the body passed the cap and was cut there
    };

    // bodyCap: the most bytes one body may hold; -1: no cap.
    FetchPool(HttpOptions options, int connections, qint64 bodyCap = -1);
    ~FetchPool();
    FetchPool(const FetchPool &) = delete;
    FetchPool &operator=(const FetchPool &) = delete;

    // Starts a GET of url; it proceeds while take() waits for this or any other one.
    Id start(const QString &url);
    // Drives every transfer until the one with id has finished, and hands it over. What a
    // callback of that transfer raised is raised here.
    Fetched take(Id id);
    // Transfers started and not yet taken, finished or not.
    int pending() const { return int(m_jobs.size()); }
    // Transfers started and not yet finished (as far as the last drive saw): those that hold
    // a connection or wait for one.
    int active() const;

private:
    struct Job;
    void drive(Job &target);
    void finish(Job &job);
    void detach(Job &job);

    HttpOptions m_options;
    qint64 m_bodyCap = -1;
    void *m_multi = nullptr;
    Id m_nextId = 1;
    QHash<Id, std::shared_ptr<Job>> m_jobs;
};

} // namespace pellucor
