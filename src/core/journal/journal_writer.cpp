#include "core/journal/journal_writer.h"

#include "core/journal/journal_store.h"

namespace pellucor {

JournalWriter::JournalWriter(std::unique_ptr<JournalStore> store)
    : m_path(store->path()), m_store(std::move(store)) {
    m_thread = std::thread([this] { loop(); });
}

JournalWriter::~JournalWriter() {
    {
        std::lock_guard lock(m_mutex);
        m_ending = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void JournalWriter::post(JournalBatch batch) {
    {
        std::lock_guard lock(m_mutex);
        if (!m_failure.isEmpty())
            return;
        if (m_pending)
            m_pending->merge(std::move(batch));
        else
            m_pending = std::move(batch);
    }
    m_wake.notify_all();
}

void JournalWriter::flush() {
    std::unique_lock lock(m_mutex);
    m_written.wait(lock, [this] { return !m_pending && !m_writing; });
}

QString JournalWriter::failure() const {
    std::lock_guard lock(m_mutex);
    return m_failure;
}

void JournalWriter::loop() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_pending || m_ending; });
        if (!m_pending)
            break; // ending, and everything is written
        JournalBatch batch = std::move(*m_pending);
        m_pending.reset();
        m_writing = true;
        lock.unlock();
        QString failure;
        try {
            m_store->write(batch);
        } catch (const Error &error) {
            failure = error.message();
        }
        lock.lock();
        m_writing = false;
        if (!failure.isEmpty() && m_failure.isEmpty()) {
            m_failure = failure;
            m_pending.reset();
        }
        m_written.notify_all();
    }
    lock.unlock();
    m_store.reset(); // the last connection closes: SQLite checkpoints and removes the WAL
}

} // namespace pellucor
