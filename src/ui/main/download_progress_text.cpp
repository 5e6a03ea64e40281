/*
 * Turns transfer figures into the short English texts of a status line, each function building its
 * text from its arguments alone.
 */
#include "ui/main/download_progress_text.h"

#include "core/text/format_count.h"

#include <QRegularExpression>
#include <QStringList>

namespace pellucor {

QString TransferProgressText(qint64 received, qint64 expected, double bytesPerSecond) {
    QString text = HumanSize(received);
    if (expected > 0) {
        // Held between 0 and 100, since a server may send more than it announced: 1200 bytes of
        // 1000 would give 120 and shows as 100.
        const qint64 percent = qBound(qint64(0), received * 100 / expected, qint64(100));
        text += QStringLiteral(" of %1 (%2%)").arg(HumanSize(expected)).arg(percent);
    }
    text += QStringLiteral(", %1/s").arg(HumanSize(qint64(bytesPerSecond)));
    return text;
}

QString TransferActivityText(const QString &stepText, const QString &progress) {
    static const QRegularExpression step(
        QStringLiteral("^Downloading (.*)\\.\\.\\. \\(([0-9]+ / [0-9]+)\\)$"));
    const QRegularExpressionMatch match = step.match(stepText);
    if (!match.hasMatch())
        return stepText + QStringLiteral(": ") + progress;
    const QString url = match.captured(1);
    QString name = url.mid(url.lastIndexOf(QLatin1Char('/')) + 1);
    // An address that ends in a slash has no last part, so the whole address stands in for the
    // name.
    if (name.isEmpty())
        name = url;
    // One arg() call fills all places at once. Chained calls would take the "%2" of a "%2F" in the
    // name for a place marker.
    return QStringLiteral("Downloading %1 (%2): %3").arg(name, match.captured(2), progress);
}

QString DownloadProgressText(const DownloadFigures &figures) {
    // A negative fileReceived means there are no figures for a file, so just the speed is shown.
    const QString transfer =
        figures.fileReceived >= 0
            ? TransferProgressText(figures.fileReceived, figures.fileExpected,
                                   figures.bytesPerSecond)
            : QStringLiteral("%1/s").arg(HumanSize(qint64(figures.bytesPerSecond)));
    // The larger number is taken so that the total is never below the files done: 5 done with 3
    // checked reads "5 of 5".
    return QStringLiteral("%1; %2 of %3 files done")
        .arg(transfer, FormatCount(figures.filesDone),
             FormatCount(qMax(figures.filesChecked, figures.filesDone)));
}

QString DownloadSummaryText(qint64 saved, qint64 tooSmall, qint64 failed, bool stopped) {
    QStringList parts{QStringLiteral("%1 saved").arg(FormatCount(saved))};
    if (tooSmall > 0)
        parts.append(QStringLiteral("%1 below the minimum size").arg(FormatCount(tooSmall)));
    if (failed > 0)
        parts.append(QStringLiteral("%1 failed").arg(FormatCount(failed)));
    if (stopped)
        parts.append(QStringLiteral("stopped"));
    return parts.join(QLatin1String(", "));
}

} // namespace pellucor
