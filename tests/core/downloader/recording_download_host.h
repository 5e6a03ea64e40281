#pragma once

#include "core/downloader/download_host.h"

#include <QList>
#include <QStringList>

#include <atomic>

namespace pellucor::test {

// A download host without a window: the settings are plain fields, every step runs on the spot
// and what the run tells the window is recorded. It also counts host calls made outside a step,
// which in the window would touch widgets from the wrong thread.
class RecordingDownloadHost : public DownloadHost {
public:
    QString location;
    QString defaultFolder;
    qint64 minimum = 1024;
    bool zlib = true;
    bool showErrorsValue = true;

    QStringList activities;
    QList<qsizetype> positions;
    QStringList errors;
    QStringList locationChanges;
    int islemTamamCalls = 0;
    int callsOutsideSteps = 0;
    std::atomic<qint64> transferCalls{0};
    std::function<void(const QString &)> onActivity; // lets a test act during the run
    std::function<void(qint64, qint64)> onTransfer;

    void onMainThread(const std::function<void()> &step) override {
        ++m_depth;
        step();
        --m_depth;
    }
    QString downloadLocation() override { return checked(location); }
    void setDownloadLocation(const QString &folder) override {
        checked(0);
        locationChanges.append(folder);
        location = folder;
    }
    QString defaultDownloadFolder() override { return checked(defaultFolder); }
    qint64 minimumFilesize() override { return checked(minimum); }
    bool zlibCompression() override { return checked(zlib); }
    bool showErrors() override { return checked(showErrorsValue); }
    void setActivity(const QString &text) override {
        checked(0);
        activities.append(text);
        if (onActivity)
            onActivity(text);
    }
    void setProgress(qsizetype position) override { positions.append(checked(position)); }
    void showError(const QString &message) override { errors.append(checked(message)); }
    void islemTamam() override { islemTamamCalls += checked(1); }
    void transferProgress(qint64 received, qint64 expected) override {
        ++transferCalls;
        if (onTransfer)
            onTransfer(received, expected);
    }

private:
    template <typename T> T checked(T value) {
        if (m_depth == 0)
            ++callsOutsideSteps;
        return value;
    }
    int m_depth = 0;
};

} // namespace pellucor::test
