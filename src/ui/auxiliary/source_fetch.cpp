/*
 * Runs one page fetch on its own thread and keeps the text or failure message for the owner.
 */
#include "ui/auxiliary/source_fetch.h"

#include "core/crawler/page_fetcher.h"
#include "core/error.h"

namespace pellucor {

SourceFetch::SourceFetch(const QString &url, const CrawlOptions &options, QObject *parent)
    : QThread(parent), m_url(url), m_options(options) {}

SourceFetch::~SourceFetch() {
    // Set before waiting, so the fetch is told to stop first.
    m_stop.set();
    wait();
}

void SourceFetch::run() {
    m_failure = FailureMessageOf([this] {
        m_text = FetchPage(m_url, m_options, m_stop,
                           [this](const QString &location) { emit redirecting(location); });
    });
}

} // namespace pellucor
