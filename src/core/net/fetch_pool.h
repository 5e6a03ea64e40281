#pragma once

#include "core/net/http_client.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QStringList>

#include <deque>
#include <exception>
#include <functional>
#include <memory>

namespace pellucor {

// Several GETs at once over one connection cache (kept alive for the life of the pool), with
// at most `connections` transfers under way at any time. Transfers are begun in the order they
// were started, as connections come free. The pool runs on its caller's thread: its transfers
// move only inside take(), so no lock is needed and nothing happens behind the caller's back.
// Bodies are kept in memory until they are taken.
//
// A caller that wants to fetch ahead sets a refill: take() calls it whenever a connection or
// memory may have come free, also while it waits for a slow transfer, so the other connections
// never stand idle behind it. Bodies not yet taken count against the ahead budget: once they
// reach it, no transfer but the one awaited receives more until bodies are taken.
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

    // The most bytes that bodies not yet taken may hold together, the awaited one aside (it is
    // bounded by the cap alone); -1 (the default): no limit.
    void setAheadBudget(qint64 bytes) { m_budget = bytes; }
    // Called from take() whenever room may have come free (see hasRoom()).
    void setRefill(std::function<void()> refill) { m_refill = std::move(refill); }

    // Starts a GET of url; it begins as soon as a connection is free and proceeds while take()
    // drives the pool.
    Id start(const QString &url, const QList<QByteArray> &extraHeaders = {});
    // Drives every transfer until the one with id has finished, and hands it over. What a
    // callback of that transfer raised is raised here. Also when that transfer has already
    // finished, the others are moved on once.
    Fetched take(Id id);

    // Transfers started and not yet taken, finished or not.
    int pending() const { return int(m_jobs.size()); }
    // Transfers started and not yet finished: those that hold a connection or wait for one.
    int active() const { return m_unfinished; }
    // Bytes held by the bodies not yet taken, with a little for each transfer's own keeping.
    qint64 heldBytes() const { return m_held; }
    // Whether another start() would begin at once and stay within the ahead budget.
    bool hasRoom() const;

private:
    struct Job;
    class Sink;
    void pump(Job *target, bool wait);
    bool activate(Job &job);
    void finish(Job &job);
    void detach(Job &job);
    void requeue(Job &job);
    bool overBudget() const { return m_budget >= 0 && m_held >= m_budget; }

    HttpOptions m_options;
    int m_connections = 1;
    qint64 m_bodyCap = -1;
    qint64 m_budget = -1;
    qint64 m_held = 0;
    int m_unfinished = 0;
    QList<Job *> m_under;      // transfers under way: on a connection, or between two hops
    std::deque<Job *> m_queue; // waiting to begin, in the order they were started
    Job *m_target = nullptr;
    std::function<void()> m_refill;
    void *m_multi = nullptr;
    Id m_nextId = 1;
    QHash<Id, std::shared_ptr<Job>> m_jobs;
};

} // namespace pellucor
