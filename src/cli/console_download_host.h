#pragma once

#include "cli/progress_line.h"
#include "core/downloader/download_host.h"

#include <QString>

namespace pellucor {
class TDownloader;
}

namespace pellucor::cli {

// The download's host on the command line: the settings come from the arguments, status texts
// and the run's figures (files done, the current file's bytes, the rate over all transfers) go
// to the progress line, and failures are printed as they happen. Each main-thread step runs on
// the spot: the process's main thread only waits for the run, so everything here happens on the
// download thread.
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
    void transferProgress(const DownloadFigures &figures) override;

    // The same folder the window computes when no folder is stored: on the desktop, named
    // WebsiteDownloads (or with 2, 3, ... when taken).
    static QString DefaultFolder();

    // "(7 / 8) 5 of 8 files, 3.4 MB of 10.0 MB, 1.2 MB/s | URL": the figures first, as a
    // long address is what gets cut at the terminal's edge.
    static QString ProgressText(const DownloadFigures &figures);

private:
    void note(const QString &text); // a line that stays, printed even when quiet
    QString currentUrl() const;

    Inputs m_inputs;
    ProgressLine &m_progress;
    bool m_quiet;
    const TDownloader *m_downloader = nullptr;
};

} // namespace pellucor::cli
