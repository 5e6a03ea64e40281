#include "core/journal/journaling_crawl_host.h"

#include "core/journal/crawl_recorder.h"

namespace pellucor {

void JournalingCrawlHost::onMainThread(const std::function<void()> &step) {
    m_host.onMainThread([&] {
        step();
        m_recorder.captureIfDue(m_state);
    });
}

void JournalingCrawlHost::endOfRun() {
    m_host.endOfRun();
    m_recorder.capture(m_state); // the end is written whatever the interval
}

} // namespace pellucor
