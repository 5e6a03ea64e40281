/*
 * Claims a crawl's journal before the crawl starts and settles whether it is continued or
 * replaced. The constructor takes the lock, then opens and reads what is there; takeStore() later
 * hands over that store or creates a new one. The lock lives in the object, so the object must
 * outlast the run.
 */
#include "cli/crawl_journal_file.h"

#include "cli/usage_error.h"
#include "core/journal/journal_store.h"

#include <QFileInfo>

namespace pellucor::cli {

CrawlJournalFile::CrawlJournalFile(const QString &path)
    : m_path(path), m_lock(path + QStringLiteral(".lock")) {
    // Held for the whole run, however long: never taken for stale while its process lives.
    m_lock.setStaleLockTime(0);
    if (!m_lock.tryLock(0)) {
        if (m_lock.error() == QLockFile::LockFailedError)
            throw UsageError(
                QStringLiteral("The journal \"%1\" is in use by another run.").arg(path));
        throw UsageError(
            QStringLiteral("The crawl journal \"%1\" cannot be used (cannot create \"%2\").")
                .arg(path, m_lock.fileName()));
    }
    try {
        // exists() follows links and is false for one whose target is missing; isSymLink() sends
        // such a link to Open() too, so it does not pass for a free path.
        if (QFileInfo::exists(path) || QFileInfo(path).isSymLink()) {
            std::unique_ptr<JournalStore> store = JournalStore::Open(path, true);
            if (store->holdsCrawl()) {
                CrawlRecord record = store->read();
                if (record.run.canContinue()) {
                    m_unfinished = std::move(record);
                    m_store = std::move(store);
                    return;
                }
                m_replacesFinished = true;
            }
        }
    } catch (const JournalError &error) {
        throw UsageError(error.message());
    }
}

CrawlJournalFile::~CrawlJournalFile() = default;

std::unique_ptr<JournalStore> CrawlJournalFile::takeStore() {
    // Good for one call: the move leaves m_store empty, so a second call would go on to Create().
    if (m_store)
        return std::move(m_store);
    try {
        return JournalStore::Create(m_path);
    } catch (const JournalError &error) {
        throw UsageError(error.message());
    }
}

} // namespace pellucor::cli
