#pragma once

#include "core/crawler/crawl_host.h"
#include "core/crawler/crawl_state.h"

#include <QStringList>
#include <QThread>

namespace pellucor {

// The crawl run: admits the start addresses to UrlList, then visits its entries in order,
// fetching each page, collecting its file links into FileList and, when recursion is on,
// admitting its links to the end of UrlList. Breadth-first in discovery order; it ends when
// the list is exhausted or a stop is requested (by Stop or by the file limit).
class TCollector : public QThread {
public:
    TCollector(CrawlState &state, CrawlHost &host, QObject *parent = nullptr);

    // The run itself; run() calls it on the thread. Raises Error when an ignore-URL mask is
    // invalid.
    void CollectNow();

    // Offers a link found on pageUrl (empty for a start address) for admission to UrlList.
    void ListeyeEkle(const QString &link, const QString &pageUrl, bool isStart);

    // Adds the file links of one page to FileList.
    void ScanFileLinks(const QString &pageText, const QString &pageUrl);

    // The message of the error that ended the run, empty when it ended normally.
    QString failureMessage() const { return m_failure; }

protected:
    void run() override;

private:
    void AddFileLink(const QString &fileUrl);
    bool matchesIgnoreMask(const QString &url) const;
    template <typename T, typename Read> T readFromHost(Read read);

    CrawlState &m_state;
    CrawlHost &m_host;
    QStringList IgnoreURLS; // the ignore masks of this run, one per line
    QString MemoSatir;      // the address links are scoped against: start line or current page
    QString m_failure;
};

} // namespace pellucor
