#pragma once

#include "core/downloader/download_figures.h"

#include <QString>

namespace pellucor {

// What status panel 2 adds to "Downloading ..." while a file arrives: "3.4 MB of 10.0 MB
// (34%), 1.2 MB/s", or "3.4 MB, 1.2 MB/s" when the server did not give the length.
QString TransferProgressText(qint64 received, qint64 expected, double bytesPerSecond);

// Status panel 2 while a file arrives: "Downloading large.zip (7 / 8): 3.4 MB of 10.0 MB (34%),
// 1.2 MB/s". The entry's step text ("Downloading URL... (k / n)") names the whole address,
// which leaves no room for the figures; this names the file and keeps the count.
QString TransferActivityText(const QString &stepText, const QString &progress);

// The figures of a download run after the step text: the current file's bytes, the speed over
// every transfer and the files done of the checked ones: "3.4 MB of 10.0 MB (34%), 1.2 MB/s;
// 5 of 8 files done" ("1.2 MB/s; 5 of 8 files done" before the file's first byte).
QString DownloadProgressText(const DownloadFigures &figures);

// What stays in status panel 2 after a download: "48 saved, 1 below the minimum size,
// 2 failed"; the parts that are zero after the first are left out.
QString DownloadSummaryText(qint64 saved, qint64 tooSmall, qint64 failed, bool stopped);

} // namespace pellucor
