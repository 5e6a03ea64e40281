#pragma once

#include "core/crawler/crawl_state.h"
#include "core/downloader/download_host.h"
#include "core/downloader/download_step.h"

#include <QSet>
#include <QThread>

#include <ctime>

namespace pellucor {

// The download run: walks the File List from the first entry to the last, one file at a time,
// and saves every checked entry into the Download Location under a name taken from its URL,
// numbering names that are taken and deleting files smaller than the Minimum Filesize. A
// failed file is reported (when Show Errors is on) and never ends the run; after a stop the
// remaining entries are stepped over without a request.
class TDownloader : public QThread {
public:
    TDownloader(CrawlState &state, DownloadHost &host, QObject *parent = nullptr);

    // The run itself; run() calls it on the thread.
    void DownloadNow();

    // Downloads one file into the Download Location; reports its failures instead of raising.
    void DownloadFile(const QString &url);

    // The message of an error that ended the run early, empty when it ran to its end.
    QString failureMessage() const { return m_failure; }

    // The current step. Read it from inside a host step (or on the download thread).
    const DownloadStep &step() const { return m_step; }

    // Figures of the last run, for a summary; read them once the run has ended.
    qint64 requestCount() const { return m_requests; }  // downloads attempted
    qint64 failedCount() const { return m_failed; }     // of those, the ones that failed
    qint64 savedCount() const { return m_saved; }       // files kept on disk
    qint64 tooSmallCount() const { return m_tooSmall; } // deleted as below the minimum
    bool stopped() const { return m_state.stopRequested.isSet(); }

protected:
    void run() override;

private:
    void IslemTamam();
    bool nextEntry(qsizetype i);
    QString prepareFolder();
    void removeLeftovers(const QString &folder);
    // Counts a failed file; its message box is shown when Show Errors is on and shown is true.
    void reportFailure(const QString &message, bool shown = true);
    void fileDone(DownloadHost::FileOutcome outcome);

    CrawlState &m_state;
    DownloadHost &m_host;
    DownloadStep m_step;
    QString m_failure;
    QString m_currentUrl; // the file DownloadFile is working on
    timespec m_runStart{};          // temporary files older than this are no download of ours
    QSet<QString> m_cleanedFolders; // folders already cleared of leftovers in this run
    qint64 m_requests = 0;
    qint64 m_failed = 0;
    qint64 m_saved = 0;
    qint64 m_tooSmall = 0;
};

} // namespace pellucor
