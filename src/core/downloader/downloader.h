#pragma once

#include "core/crawler/shared_run_state.h"
#include "core/downloader/download_figures.h"
#include "core/downloader/download_host.h"
#include "core/downloader/download_step.h"

#include <QThread>

#include <chrono>
#include <ctime>
#include <functional>
#include <memory>

namespace pellucor {

class FetchQueue;
class FileFetch;
class PartialFile;

// The download run: walks the File List from the first entry to the last and saves every
// checked entry into the Download Location under a name taken from its URL, numbering names
// that are taken and deleting files smaller than the Minimum Filesize. A failed file is reported
// (when Show Errors is on) and never ends the run; after a stop the remaining entries are
// stepped over without a request.
//
// Files are fetched ahead: while one entry's file is committed, later checked entries are
// already arriving into partial files, over at most `connections` transfers. Everything that
// decides the result (the check mark, the Download Location, the Minimum Filesize, the free
// name, the messages) is read and done at each entry's own step, in File List order, so the
// folder and the messages are the same as one file at a time would give.
class TDownloader : public QThread {
public:
    TDownloader(SharedRunState &state, DownloadHost &host, QObject *parent = nullptr);
    ~TDownloader() override;

    // Files fetched at once, the one being committed included; 1: one at a time. Defaults to
    // the crawl's Connections option.
    void setConnections(int connections) { m_connections = connections; }
    // Each file flushed to disk before it gets its name, so that after a power cut a name holds
    // the whole file or is not there; it costs the disk's write speed on fast links. Off by
    // default, as with other downloaders: a run is then as fast as its transfers.
    void setSyncFiles(bool sync) { m_syncFiles = sync; }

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
    // Runs work with m_queue set to transfers over at most connections, ended afterwards.
    void withQueue(int connections, const std::function<void()> &work);
    bool nextEntry(qsizetype i);
    QString prepareFolder();
    std::unique_ptr<FileFetch> fetch(const QString &url, const QString &folder, bool zlib);
    // Counts a failed file; its message box is shown when Show Errors is on and shown is true.
    void reportFailure(const QString &message, bool shown = true);
    void fileDone(DownloadHost::FileOutcome outcome);
    // Tells the host how the run stands, at most a few times a second unless forced.
    void tick(bool force = false);

    SharedRunState &m_state;
    DownloadHost &m_host;
    int m_connections;
    bool m_syncFiles = false;
    DownloadStep m_step;
    QString m_failure;
    QString m_currentUrl;                 // the file DownloadFile is working on
    timespec m_runStart{};                // partial files older than this are no download of ours
    FetchQueue *m_queue = nullptr;        // the run's transfers, while DownloadNow runs
    PartialFile *m_currentFile = nullptr; // the file of the current step, while it arrives
    qint64 m_filesChecked = 0;
    RateMeter m_rate;
    std::chrono::steady_clock::time_point m_lastTick{};
    qint64 m_requests = 0;
    qint64 m_failed = 0;
    qint64 m_saved = 0;
    qint64 m_tooSmall = 0;
};

} // namespace pellucor
