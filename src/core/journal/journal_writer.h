#pragma once

#include "core/journal/journal_batch.h"

#include <QString>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace pellucor {

class JournalStore;

// Writes journal batches on a thread of its own, so whoever records a crawl never waits for
// the disk. Batches posted while one is being written are merged into the next transaction:
// at most one batch waits, however slow the disk.
class JournalWriter {
public:
    explicit JournalWriter(std::unique_ptr<JournalStore> store);
    // Writes what was posted, then ends its thread.
    ~JournalWriter();
    JournalWriter(const JournalWriter &) = delete;
    JournalWriter &operator=(const JournalWriter &) = delete;

    const QString &path() const { return m_path; }
    void post(JournalBatch batch);
    // Returns once everything posted so far is written, or has failed.
    void flush();
    // The error that ended the writing, empty while there is none. After it, posts are
    // dropped: the crawl goes on without its journal.
    QString failure() const;

private:
    void loop();

    QString m_path;
    std::unique_ptr<JournalStore> m_store;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_written;
    std::optional<JournalBatch> m_pending;
    bool m_writing = false;
    bool m_ending = false;
    QString m_failure;
    std::thread m_thread;
};

} // namespace pellucor
