#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QPair>
#include <QString>

#include <atomic>

namespace pellucor {

// What status panel 2 adds to "Downloading ..." while a file arrives: "3.4 MB of 10.0 MB
// (34%), 1.2 MB/s", or "3.4 MB, 1.2 MB/s" when the server did not give the length.
QString TransferProgressText(qint64 received, qint64 expected, double bytesPerSecond);

// Status panel 2 while a file arrives: "Downloading large.zip (7 / 8): 3.4 MB of 10.0 MB (34%),
// 1.2 MB/s". The entry's step text ("Downloading URL... (k / n)") names the whole address,
// which leaves no room for the figures; this names the file and keeps the count.
QString TransferActivityText(const QString &stepText, const QString &progress);

// What stays in status panel 2 after a download: "48 saved, 1 below the minimum size,
// 2 failed"; the parts that are zero after the first are left out.
QString DownloadSummaryText(qint64 saved, qint64 tooSmall, qint64 failed, bool stopped);

// The progress of the file being downloaded. record() is called on the download thread as
// data arrives and only stores two numbers; the window reads them a few times a second.
class TransferMeter {
public:
    void record(qint64 received, qint64 expected); // any thread
    void restart();                                // a new file begins; window thread
    // The newest figures and the speed over the last few seconds; false until the current
    // file has reported any progress. Window thread.
    bool sample(qint64 &received, qint64 &expected, double &bytesPerSecond);

private:
    std::atomic<qint64> m_received{-1};
    std::atomic<qint64> m_expected{-1};
    QElapsedTimer m_clock;
    QList<QPair<qint64, qint64>> m_samples; // (milliseconds since restart, bytes)
};

} // namespace pellucor
