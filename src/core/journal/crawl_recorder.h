#pragma once

#include "core/crawler/shared_run_state.h"
#include "core/journal/journal_batch.h"

#include <QElapsedTimer>
#include <QString>

#include <functional>
#include <memory>

namespace pellucor {

class JournalStore;
class JournalWriter;

// Keeps a crawl's journal in step with its state. Whoever owns the state (the window's thread,
// or the crawl's own thread on the command line) calls capture() between changes; each capture
// takes only what changed since the last (new rows, the position, a File List the user
// edited) and hands it to the journal's writer thread, so it costs no disk wait. Captures
// come at most every intervalMs unless forced, so a kill loses at most that much work.
class CrawlRecorder {
public:
    // Records into store. When the state was read from this journal (a crawl being continued
    // or shown again), what it holds is taken as written; otherwise the journal is new.
    CrawlRecorder(std::unique_ptr<JournalStore> store, const SharedRunState &state,
                  bool stateWritten, int intervalMs = DefaultIntervalMs());
    ~CrawlRecorder(); // writes what was captured, then closes the journal
    CrawlRecorder(const CrawlRecorder &) = delete;
    CrawlRecorder &operator=(const CrawlRecorder &) = delete;

    // At most this long between two captures while a crawl runs: 500 ms, or
    // PELLUCOR_JOURNAL_INTERVAL_MS (0 to 1000) from the environment.
    static int DefaultIntervalMs();

    const QString &path() const { return m_path; }

    // Hands what changed since the last capture to the writer.
    void capture(const SharedRunState &state);
    // capture() once the interval has passed since the last one.
    void captureIfDue(const SharedRunState &state) {
        if (m_sinceCapture.hasExpired(m_intervalMs))
            capture(state);
    }
    // What Check Sizes learnt, written with the next capture.
    void noteFacts(const QString &url, const FileFacts &facts);
    void noteFactsCleared();
    // Waits until everything captured is on disk (or the journal failed).
    void flush();

    // Called once, on the capturing thread, when the journal fails; the crawl goes on without
    // it and nothing more is written.
    void setOnFailure(std::function<void(const QString &message)> onFailure) {
        m_onFailure = std::move(onFailure);
    }
    QString failure() const;

private:
    bool checkFailure();

    QString m_path;
    std::unique_ptr<JournalWriter> m_writer;
    int m_intervalMs;
    QElapsedTimer m_sinceCapture;
    bool m_setupWritten = false;
    qsizetype m_urlsWritten = 0;
    qsizetype m_filesWritten = 0;
    quint64 m_fileEdits = 0;
    CrawlRun m_runWritten;
    bool m_anyWritten = false;
    bool m_factsReplaced = false;
    QHash<QString, FileFacts> m_facts;
    bool m_failed = false;
    std::function<void(const QString &)> m_onFailure;
};

} // namespace pellucor
