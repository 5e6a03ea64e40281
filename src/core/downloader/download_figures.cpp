#include "core/downloader/download_figures.h"

namespace pellucor {
namespace {
constexpr qint64 kWindowMs = 3000; // long enough to smooth bursts, short enough to follow
}

void RateMeter::restart() {
    m_clock.start();
    m_samples = {{0, 0}};
}

double RateMeter::sample(qint64 total) {
    if (!m_clock.isValid())
        restart();
    const qint64 now = m_clock.elapsed();
    m_samples.append({now, total});
    // Keep one sample at least a window old, so the rate spans the whole window.
    while (m_samples.size() > 2 && m_samples.at(1).first <= now - kWindowMs)
        m_samples.removeFirst();
    const auto &[since, base] = m_samples.constFirst();
    return now > since ? double(total - base) * 1000.0 / double(now - since) : 0.0;
}

} // namespace pellucor
