#include "core/downloader/downloader.h"

#include "core/downloader/download_folder.h"
#include "core/downloader/fetch_queue.h"
#include "core/downloader/file_naming.h"
#include "core/downloader/partial_file.h"
#include "core/error.h"
#include "core/net/http_client.h"
#include "core/net/request_options.h"

namespace pellucor {
namespace {

// How far down the File List a step looks for files to fetch ahead: a long stretch of
// unchecked entries is stepped over quickly anyway.
constexpr qsizetype kLookAhead = 256;
constexpr auto kTickInterval = std::chrono::milliseconds(200);

} // namespace

TDownloader::TDownloader(SharedRunState &state, DownloadHost &host, QObject *parent)
    : QThread(parent), m_state(state), m_host(host), m_connections(state.crawlOptions.Connections) {
    clock_gettime(CLOCK_REALTIME, &m_runStart);
}

TDownloader::~TDownloader() = default;

void TDownloader::run() {
    m_failure = FailureMessageOf([this] { DownloadNow(); });
    // The normal end step did not run: bring the window back to idle all the same.
    if (!m_failure.isEmpty())
        IslemTamam();
}

void TDownloader::DownloadNow() {
    m_requests = m_failed = m_saved = m_tooSmall = 0;
    clock_gettime(CLOCK_REALTIME, &m_runStart);
    m_rate.restart();
    withQueue(m_connections, [this] {
        // The loop itself does not poll the stop flag: after a stop the remaining entries are
        // still stepped through, and DownloadFile returns at once for each.
        qsizetype i = 0;
        while (nextEntry(i)) {
            if (m_step.IsChecked)
                DownloadFile(m_step.URL);
            ++i;
            m_host.onMainThread([this, i] { m_host.setProgress(i); });
        }
    });
    IslemTamam();
}

void TDownloader::withQueue(int connections, const std::function<void()> &work) {
    const CrawlOptions options = m_state.crawlOptions;
    FetchQueue queue(
        connections, RequestOptions(options, m_state.stopRequested),
        [options](const QString &url) { return FileNameFromUrl(url, options.FileExtensions); },
        m_runStart, m_syncFiles);
    m_queue = &queue;
    struct Forget {
        TDownloader &downloader;
        ~Forget() { downloader.m_queue = nullptr; }
    } forget{*this};
    work();
    queue.finishRun();
}

bool TDownloader::nextEntry(qsizetype i) {
    // The user may check, uncheck or delete entries while the run goes on: the count and the
    // entry are read together, by position, at every step, and so are the entries to fetch
    // ahead.
    const int ahead = m_queue && m_queue->connections() > 1 ? m_queue->lookAhead() : 1;
    const bool planning = ahead > 1 && !m_state.stopRequested.isSet();
    bool more = false;
    QStringList wanted;
    QString location;
    bool zlib = false;
    const bool referers = m_state.crawlOptions.SendReferer && m_queue;
    QList<std::pair<QString, QString>> pages; // (file, page) for the Referer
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
        m_filesChecked = files.checkedCount();
        if (referers)
            pages.append({files.url(i), files.page(i)});
        if (!planning)
            return;
        const qsizetype end = std::min(files.size(), i + kLookAhead);
        for (qsizetype j = i; j < end && wanted.size() < ahead; ++j) {
            if (files.isChecked(j)) {
                wanted.append(files.url(j));
                if (referers)
                    pages.append({files.url(j), files.page(j)});
            }
        }
        location = m_host.downloadLocation();
        zlib = m_host.zlibCompression();
    });
    for (const auto &[file, page] : std::as_const(pages))
        m_queue->setExtraHeaders(file, RefererHeader(m_state.crawlOptions, page));
    // Only into a folder that is there: making one, or falling back to the default folder,
    // is for the entry's own step.
    if (more && planning && IsExistingFolder(location))
        m_queue->plan(wanted, location, zlib);
    if (more)
        tick();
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

std::unique_ptr<FileFetch> TDownloader::fetch(const QString &url, const QString &folder,
                                              bool zlib) {
    std::unique_ptr<FileFetch> fetch = m_queue->take(url, folder, zlib);
    struct Current {
        TDownloader &downloader;
        ~Current() { downloader.m_currentFile = nullptr; }
    } current{*this};
    const auto tickNow = [this] {
        tick();
    };
    for (int attempt = 0;; ++attempt) {
        m_currentFile = &fetch->file();
        m_queue->wait(*fetch, tickNow);
        const HttpResult &result = fetch->result();
        if (SignInAgain(m_state.crawlOptions, url, result,
                        [this](const QString &host) { return m_host.askSignIn(host); })) {
            m_queue->again(*fetch);
            continue;
        }
        if (result.ok() || attempt > 1)
            break;
        if (fetch->file().restartWanted() ||
            (result.status == 416 && fetch->file().resumeFrom() > 0)) {
            // What is here cannot be continued: the whole file, as if nothing were here.
            m_queue->restart(*fetch);
        } else if (result.failure == HttpFailure::Write && m_queue->connections() > 1) {
            // The files fetched alongside may be what filled the disk: this one is tried
            // again on its own, as it would have been fetched one at a time.
            m_queue->dropAhead(true);
            fetch->file().discard();
            fetch = m_queue->take(url, folder, zlib);
        } else {
            break;
        }
    }
    tick(true); // the file's last figures
    return fetch;
}

void TDownloader::DownloadFile(const QString &url) {
    if (m_state.stopRequested.isSet())
        return;
    if (!m_queue) {
        // Called on its own, outside a run: a run of this one file.
        withQueue(1, [&] { DownloadFile(url); });
        return;
    }
    ++m_requests;
    m_currentUrl = url;
    try {
        const QString folder = prepareFolder();
        const QString name = FileNameFromUrl(url, m_state.crawlOptions.FileExtensions);
        bool zlib = false;
        m_host.onMainThread([&] { zlib = m_host.zlibCompression(); });

        // Streamed to a partial file: a large file never has to fit in memory, and the name is
        // only taken once the whole body is there.
        const std::unique_ptr<FileFetch> fetched = fetch(url, folder, zlib);
        PartialFile &file = fetched->file();
        const HttpResult &result = fetched->result();
        if (!result.ok()) {
            // What arrived stays for the next download of this file when it can be resumed.
            file.release();
            // A server that closes without a word is common and says nothing worth a box.
            reportFailure(result.error, result.failure != HttpFailure::ClosedGracefully);
            return;
        }
        if (!file.finish()) {
            file.discard();
            reportFailure(file.errorText());
            return;
        }

        qint64 minimum = 0;
        m_host.onMainThread([&] { minimum = m_host.minimumFilesize(); });
        // Measured before the file gets its name, so a file too small never shows up at all.
        // A file exactly as large as the minimum is kept.
        if (file.size() < minimum) {
            file.discard();
            ++m_tooSmall;
            fileDone(DownloadHost::FileOutcome::TooSmall);
            return;
        }
        file.commit(name);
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

void TDownloader::fileDone(DownloadHost::FileOutcome outcome) {
    m_host.onMainThread([&] { m_host.fileDone(m_currentUrl, outcome, QString()); });
}

void TDownloader::tick(bool force) {
    const auto now = std::chrono::steady_clock::now();
    if (!force && now - m_lastTick < kTickInterval)
        return;
    m_lastTick = now;
    DownloadFigures figures;
    figures.kacinci = m_step.kacinci;
    figures.toplamkactane = m_step.toplamkactane;
    figures.url = m_step.URL;
    figures.filesDone = m_saved + m_tooSmall + m_failed;
    figures.filesChecked = m_filesChecked;
    if (m_currentFile) {
        figures.fileReceived = m_currentFile->received();
        figures.fileExpected = m_currentFile->expected();
    }
    figures.bytesReceived = m_queue ? m_queue->bytesReceived() : 0;
    figures.bytesPerSecond = m_rate.sample(figures.bytesReceived);
    m_host.transferProgress(figures);
}

} // namespace pellucor
