#pragma once

#include "core/journal/journal_batch.h"

#include <QLockFile>
#include <QString>

#include <memory>
#include <optional>

namespace pellucor {
class JournalStore;
}

namespace pellucor::cli {

// The file of crawl --journal, held for the run: an unfinished crawl in it is continued,
// anything else of ours is replaced by a new crawl, and a file that is not a journal of this
// version is refused without being touched. A lock beside it keeps a second run off it.
class CrawlJournalFile {
public:
    // Raises UsageError when the file cannot serve: in use, not a journal, damaged, from a
    // later version, or not creatable.
    explicit CrawlJournalFile(const QString &path);
    ~CrawlJournalFile();

    const QString &path() const { return m_path; }
    // The unfinished crawl it holds, to be continued; none for a new crawl.
    const std::optional<CrawlRecord> &unfinished() const { return m_unfinished; }
    // A finished crawl was there and gives way to the new one.
    bool replacesFinished() const { return m_replacesFinished; }
    // For the recorder: the journal as opened (continuing), or a new one in its place (a new
    // crawl), which raises UsageError when it cannot be made. Until then the file is as it was.
    std::unique_ptr<JournalStore> takeStore();

private:
    QString m_path;
    QLockFile m_lock;
    std::unique_ptr<JournalStore> m_store;
    std::optional<CrawlRecord> m_unfinished;
    bool m_replacesFinished = false;
};

} // namespace pellucor::cli
