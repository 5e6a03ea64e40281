#include "core/journal/last_crawl.h"

#include "core/journal/crawl_recorder.h"
#include "core/journal/journal_store.h"

#include <QDir>
#include <QFileInfo>

namespace pellucor {

LastCrawl::LastCrawl(const QString &dataFolder)
    : m_path(QDir(dataFolder).filePath(FileName())),
      m_lock(QDir(dataFolder).filePath(FileName() + QStringLiteral(".lock"))) {
    m_lock.setStaleLockTime(0); // held for the window's whole life
    m_held = m_lock.tryLock(0);
}

LastCrawl::~LastCrawl() = default;

std::optional<CrawlOutline> LastCrawl::outline() {
    if (!m_held || !QFileInfo::exists(m_path))
        return std::nullopt;
    std::unique_ptr<JournalStore> store = JournalStore::Open(m_path, true);
    if (!store->holdsCrawl())
        return std::nullopt;
    return store->outline();
}

CrawlRecord LastCrawl::read() {
    return JournalStore::Open(m_path, true)->read();
}

std::unique_ptr<CrawlRecorder> LastCrawl::startNew(const SharedRunState &state) {
    return std::make_unique<CrawlRecorder>(JournalStore::Create(m_path), state, false);
}

std::unique_ptr<CrawlRecorder> LastCrawl::resume(const SharedRunState &state) {
    return std::make_unique<CrawlRecorder>(JournalStore::Open(m_path, true), state, true);
}

CrawlRecord LastCrawl::adopt(const QString &source) {
    if (QFileInfo(source).canonicalFilePath() == QFileInfo(m_path).canonicalFilePath())
        return read();
    return JournalStore::Adopt(source, m_path);
}

void LastCrawl::saveCopy(const QString &target) const {
    JournalStore::SaveCopy(m_path, target);
}

void LastCrawl::discard() {
    JournalStore::Remove(m_path);
}

} // namespace pellucor
