#include "ui/main/download_progress_text.h"

#include "core/text/format_count.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringList>

namespace pellucor {
namespace {

constexpr qint64 kSpeedWindowMs = 3000; // long enough to smooth bursts, short enough to follow

} // namespace

QString TransferProgressText(qint64 received, qint64 expected, double bytesPerSecond) {
    QString text = HumanSize(received);
    if (expected > 0) {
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
    if (name.isEmpty())
        name = url;
    return QStringLiteral("Downloading %1 (%2): %3").arg(name, match.captured(2), progress);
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

void TransferMeter::record(qint64 received, qint64 expected) {
    m_expected.store(expected, std::memory_order_relaxed);
    m_received.store(received, std::memory_order_release);
}

void TransferMeter::restart() {
    m_received.store(-1, std::memory_order_relaxed);
    m_expected.store(-1, std::memory_order_relaxed);
    m_clock.start();
    m_samples = {{0, 0}};
}

bool TransferMeter::sample(qint64 &received, qint64 &expected, double &bytesPerSecond) {
    received = m_received.load(std::memory_order_acquire);
    expected = m_expected.load(std::memory_order_relaxed);
    if (received < 0 || !m_clock.isValid())
        return false;
    const qint64 now = m_clock.elapsed();
    m_samples.append({now, received});
    // Keep one sample at least a window old, so the speed spans the whole window.
    while (m_samples.size() > 2 && m_samples.at(1).first <= now - kSpeedWindowMs)
        m_samples.removeFirst();
    const auto &[since, base] = m_samples.constFirst();
    bytesPerSecond = now > since ? double(received - base) * 1000.0 / double(now - since) : 0.0;
    return true;
}

} // namespace pellucor
