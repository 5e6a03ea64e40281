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
    QStringList log; // every message above and every file's outcome, in the order told
    int islemTamamCalls = 0;
    int callsOutsideSteps = 0;
    std::atomic<qint64> transferCalls{0};
    std::function<void(const QString &)> onActivity; // lets a test act during the run
    std::function<void(const DownloadFigures &)> onTransfer;

    void onMainThread(const std::function<void()> &step) override {
        ++m_depth;
        step();
        --m_depth;
    }
    QString downloadLocation() override { return checked(location); }
    void setDownloadLocation(const QString &folder) override {
        checked(0);
        locationChanges.append(folder);
        log.append(QStringLiteral("location ") + folder);
        location = folder;
    }
    QString defaultDownloadFolder() override { return checked(defaultFolder); }
    qint64 minimumFilesize() override { return checked(minimum); }
    bool zlibCompression() override { return checked(zlib); }
    bool showErrors() override { return checked(showErrorsValue); }
    void setActivity(const QString &text) override {
        checked(0);
        activities.append(text);
        log.append(QStringLiteral("activity ") + text);
        if (onActivity)
            onActivity(text);
    }
    void setProgress(qsizetype position) override {
        positions.append(checked(position));
        log.append(QStringLiteral("progress %1").arg(position));
    }
    void showError(const QString &message) override {
        errors.append(checked(message));
        log.append(QStringLiteral("error ") + message);
    }
    void fileDone(const QString &url, FileOutcome outcome, const QString &error) override {
        static const char *const kOutcomes[] = {"saved", "too small", "failed"};
        log.append(QStringLiteral("%1 %2 %3")
                       .arg(QLatin1String(kOutcomes[int(outcome)]), checked(url), error));
    }
    void islemTamam() override {
        islemTamamCalls += checked(1);
        log.append(QStringLiteral("end"));
    }
    void transferProgress(const DownloadFigures &figures) override {
        ++transferCalls;
        if (onTransfer)
            onTransfer(figures);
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
