#pragma once

#include "cli/progress_line.h"
#include "core/downloader/download_host.h"

#include <QString>

#include <chrono>

namespace pellucor {
class TDownloader;
}

namespace pellucor::cli {

// The download's host on the command line: the settings come from the arguments, status texts
// and the bytes and rate of the current file go to the progress line, and failures are
// printed as they happen. Each main-thread step runs on the spot: the process's main thread
// only waits for the run, so everything here happens on the download thread.
class ConsoleDownloadHost : public DownloadHost {
public:
    struct Inputs {
        QString downloadLocation;
        qint64 minimumFilesize = 1024;
        bool zlibCompression = true;
    };

    ConsoleDownloadHost(Inputs inputs, ProgressLine &progress, bool quiet);

    // The run whose step record names the file a message is about.
    void attach(const TDownloader &downloader) { m_downloader = &downloader; }

    void onMainThread(const std::function<void()> &step) override { step(); }
    QString downloadLocation() override { return m_inputs.downloadLocation; }
    void setDownloadLocation(const QString &folder) override;
    QString defaultDownloadFolder() override;
    qint64 minimumFilesize() override { return m_inputs.minimumFilesize; }
    bool zlibCompression() override { return m_inputs.zlibCompression; }
    bool showErrors() override { return true; }
    void showError(const QString &message) override;
    void setActivity(const QString &text) override;
    void setProgress(qsizetype) override {}
    void islemTamam() override { m_progress.finish(); }
    void transferProgress(qint64 received, qint64 expected) override;

    // The same folder the window computes when no folder is stored: on the desktop, named
    // WebsiteDownloads (or with 2, 3, ... when taken).
    static QString DefaultFolder();

private:
    QString progressText(qint64 received, qint64 expected) const;
    void note(const QString &text); // a line that stays, printed even when quiet
    QString currentUrl() const;

    Inputs m_inputs;
    ProgressLine &m_progress;
    bool m_quiet;
    const TDownloader *m_downloader = nullptr;
    std::chrono::steady_clock::time_point m_fileStarted{};
};

} // namespace pellucor::cli
