#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QPair>
#include <QString>

namespace pellucor {

// What a download run shows of itself while it goes on.
struct DownloadFigures {
    qsizetype kacinci = 0;       // the current step's 1-based number ...
    qsizetype toplamkactane = 0; // ... of so many File List entries
    QString url;                 // the entry of the current step, the file being committed
    qint64 filesDone = 0;      // checked files the run has finished with: saved, too small, failed
    qint64 filesChecked = 0;   // checked File List entries at the current step
    qint64 fileReceived = -1;  // bytes of the current file, a resumed part included; -1: none yet
    qint64 fileExpected = -1;  // its whole length; -1 when not known
    qint64 bytesReceived = 0;  // over every transfer of the run
    double bytesPerSecond = 0; // over every transfer, the last few seconds
};

// A rate over the last few seconds, from samples of a running total.
class RateMeter {
public:
    void restart();
    // Bytes a second up to now, given the total now.
    double sample(qint64 total);

private:
    QElapsedTimer m_clock;
    QList<QPair<qint64, qint64>> m_samples; // (milliseconds since restart, total)
};

} // namespace pellucor
