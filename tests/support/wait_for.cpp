/*
 * Polls the condition about every 10 ms while qWait runs Qt events, so timers and queued signals
 * can fulfil it.
 */
#include "support/wait_for.h"

#include <QDeadlineTimer>
#include <QTest>

namespace pellucor::test {

bool WaitFor(const std::function<bool()> &condition, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(10);
    }
    return true;
}

} // namespace pellucor::test
