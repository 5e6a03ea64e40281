#pragma once

#include "core/crawler/shared_run_state.h"
#include "core/journal/journal_batch.h"

#include <QLockFile>
#include <QString>

#include <memory>
#include <optional>

namespace pellucor {

class CrawlRecorder;

// The window's journal of its last crawl: "crawl.journal" in the data folder. It holds the
// crawl running now, or the last one (stopped, interrupted or finished) until the next Start.
// One window holds it at a time, by a lock beside it; a second window started on the same
// data folder works without a journal rather than write into another's crawl.
class LastCrawl {
public:
    static QString FileName() { return QStringLiteral("crawl.journal"); }

    explicit LastCrawl(const QString &dataFolder);
    ~LastCrawl();
    LastCrawl(const LastCrawl &) = delete;
    LastCrawl &operator=(const LastCrawl &) = delete;

    // This window holds the journal.
    bool held() const { return m_held; }
    const QString &path() const { return m_path; }

    // What the journal holds, short of the lists; none when it holds no crawl. Raises
    // JournalError when it cannot be read.
    std::optional<CrawlOutline> outline();
    // Everything; raises JournalError.
    CrawlRecord read();
    // A new crawl's journal in place of the last one. Raises JournalError.
    std::unique_ptr<CrawlRecorder> startNew(const SharedRunState &state);
    // Goes on recording the crawl read from it into state. Raises JournalError.
    std::unique_ptr<CrawlRecorder> resume(const SharedRunState &state);
    // Puts the crawl saved at source in place of the last one and returns it. The last one
    // stays when source cannot be read. Raises JournalError.
    CrawlRecord adopt(const QString &source);
    // Copies it to target as one file, consistently even while a recorder writes it.
    void saveCopy(const QString &target) const;
    void discard();

private:
    QString m_path;
    QLockFile m_lock;
    bool m_held = false;
};

} // namespace pellucor
