#pragma once

#include "core/downloader/download_host.h"
#include "ui/main/download_progress_text.h"

#include <QTimer>

#include <mutex>
#include <optional>

namespace pellucor {

class TAppForm;

// The download's view of the main window, each step run on the window's thread while the
// download waits.
class WindowDownloadHost : public DownloadHost {
public:
    explicit WindowDownloadHost(TAppForm &form);

    // A new run: counts, progress and the "don't show again" choice start afresh.
    void beginRun();

    void onMainThread(const std::function<void()> &step) override;
    QString downloadLocation() override;
    void setDownloadLocation(const QString &folder) override;
    QString defaultDownloadFolder() override;
    qint64 minimumFilesize() override;
    bool zlibCompression() override;
    bool showErrors() override;
    void setActivity(const QString &text) override;
    void setProgress(qsizetype position) override;
    void showError(const QString &message) override;
    void fileDone(const QString &url, FileOutcome outcome, const QString &error) override;
    void islemTamam() override;
    std::optional<HttpCredentials> askSignIn(const QString &host) override;
    void transferProgress(const DownloadFigures &figures) override;

private:
    void showStep();     // the bar and the current entry's status text
    void showTransfer(); // the run's figures after the current step's status text

    TAppForm &m_form;
    std::mutex m_figuresMutex;
    std::optional<DownloadFigures> m_figures; // of the current step, once the run told them
    QTimer m_progressTimer;
    QString m_activity;          // "Downloading ... (k / n)" of the current entry
    bool m_activityShown = true; // status panel 2 shows m_activity already
    qsizetype m_position = -1;   // the progress bar's value to show; -1: none yet
    int m_ticks = 0;
    bool m_errorsSilenced = false; // "Don't show again during this run" was chosen
    qint64 m_saved = 0;
    qint64 m_tooSmall = 0;
    qint64 m_failed = 0;
};

} // namespace pellucor
