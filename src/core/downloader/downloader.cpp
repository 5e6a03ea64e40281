#include "core/downloader/downloader.h"

#include "core/crawler/page_fetcher.h"
#include "core/downloader/download_folder.h"
#include "core/downloader/download_sink.h"
#include "core/downloader/file_naming.h"
#include "core/downloader/temporary_files.h"
#include "core/error.h"
#include "core/net/http_client.h"

namespace pellucor {

TDownloader::TDownloader(CrawlState &state, DownloadHost &host, QObject *parent)
    : QThread(parent), m_state(state), m_host(host) {
    clock_gettime(CLOCK_REALTIME, &m_runStart);
}

void TDownloader::run() {
    m_failure = FailureMessageOf([this] { DownloadNow(); });
    // The normal end step did not run: bring the window back to idle all the same.
    if (!m_failure.isEmpty())
        IslemTamam();
}

void TDownloader::DownloadNow() {
    m_requests = m_failed = m_saved = m_tooSmall = 0;
    clock_gettime(CLOCK_REALTIME, &m_runStart);
    m_cleanedFolders.clear();
    // The loop itself does not poll the stop flag: after a stop the remaining entries are
    // still stepped through, and DownloadFile returns at once for each.
    qsizetype i = 0;
    while (nextEntry(i)) {
        if (m_step.IsChecked)
            DownloadFile(m_step.URL);
        ++i;
        m_host.onMainThread([this, i] { m_host.setProgress(i); });
    }
    IslemTamam();
}

bool TDownloader::nextEntry(qsizetype i) {
    // The user may delete entries while the run goes on: the count and the entry are read
    // together, by position, at every step.
    bool more = false;
    m_host.onMainThread([&] {
        const FileList &files = m_state.fileList;
        if (i >= files.size())
            return;
        more = true;
        m_step.i = i;
        m_step.kacinci = i + 1;
        m_step.toplamkactane = files.size();
        m_step.URL = files.url(i);
        m_step.str = QStringLiteral("Downloading %1... (%2 / %3)")
                         .arg(m_step.URL, QString::number(m_step.kacinci),
                              QString::number(m_step.toplamkactane));
        m_host.setActivity(m_step.str);
        m_step.IsChecked = files.isChecked(i);
    });
    return more;
}

void TDownloader::IslemTamam() {
    m_host.onMainThread([this] { m_host.islemTamam(); });
}

QString TDownloader::prepareFolder() {
    QString location;
    m_host.onMainThread([&] { location = m_host.downloadLocation(); });
    // The folders are made here on the download thread, so a slow drive never blocks the
    // window; only the box itself is read and set on the window's thread.
    if (!IsExistingFolder(location) && !MakeFolder(location)) {
        m_host.onMainThread([&] {
            m_host.setDownloadLocation(m_host.defaultDownloadFolder());
            location = m_host.downloadLocation();
        });
        if (!IsExistingFolder(location))
            MakeFolder(location); // a failure shows when the file is written
    }
    return location;
}

void TDownloader::removeLeftovers(const QString &folder) {
    // A run that was killed could not remove its temporary file; the next download into that
    // folder does, once per folder and run.
    if (m_cleanedFolders.contains(folder))
        return;
    m_cleanedFolders.insert(folder);
    RemoveStaleTemporaryFiles(folder, m_runStart);
}

void TDownloader::DownloadFile(const QString &url) {
    if (m_state.stopRequested.isSet())
        return;
    ++m_requests;
    m_currentUrl = url;
    try {
        const QString folder = prepareFolder();
        removeLeftovers(folder);
        const QString name = FileNameFromUrl(url, m_state.crawlOptions.FileExtensions);
        bool zlib = false;
        m_host.onMainThread([&] { zlib = m_host.zlibCompression(); });

        HttpOptions options = RequestOptions(m_state.crawlOptions, m_state.stopRequested);
        options.decodeContent = zlib;
        options.onProgress = [this](qint64 received, qint64 expected) {
            m_host.transferProgress(received, expected);
        };

        // Streamed to a temporary file: a large file never has to fit in memory, and the name
        // is only taken once the whole body is there.
        DownloadSink sink(folder, PathInFolder(folder, name));
        const HttpResult result = HttpClient(options).get(url, sink);
        if (!result.ok()) {
            // A server that closes without a word is common and says nothing worth a box.
            reportFailure(result.error, result.failure != HttpFailure::ClosedGracefully);
            return;
        }
        if (!sink.finish()) {
            reportFailure(sink.errorText());
            return;
        }

        qint64 minimum = 0;
        m_host.onMainThread([&] { minimum = m_host.minimumFilesize(); });
        // Measured before the file gets its name, so a file too small never shows up at all.
        // A file exactly as large as the minimum is kept.
        if (FileSizeOf(sink.temporaryPath()) < minimum) {
            sink.discard();
            ++m_tooSmall;
            fileDone(DownloadHost::FileOutcome::TooSmall);
            return;
        }
        sink.commit(name);
        ++m_saved;
        fileDone(DownloadHost::FileOutcome::Saved);
    } catch (const Error &error) {
        reportFailure(error.message());
    } catch (const std::exception &error) {
        reportFailure(QString::fromLocal8Bit(error.what()));
    }
}

void TDownloader::reportFailure(const QString &message, bool shown) {
    ++m_failed;
    m_host.onMainThread([&] {
        m_host.fileDone(m_currentUrl, DownloadHost::FileOutcome::Failed, message);
        if (shown && m_host.showErrors())
            m_host.showError(message);
    });
}

} // namespace pellucor

namespace pellucor {

void TDownloader::fileDone(DownloadHost::FileOutcome outcome) {
    m_host.onMainThread([&] { m_host.fileDone(m_currentUrl, outcome, QString()); });
}

} // namespace pellucor
