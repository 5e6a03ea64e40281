#pragma once

#include "core/downloader/download_host.h"

namespace pellucor {

class TAppForm;

// The download's view of the main window, each step run on the window's thread while the
// download waits.
class WindowDownloadHost : public DownloadHost {
public:
    explicit WindowDownloadHost(TAppForm &form) : m_form(form) {}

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
    void islemTamam() override;

private:
    TAppForm &m_form;
};

} // namespace pellucor
