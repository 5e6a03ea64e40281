/*
 * Calls the step directly on the receiver's own thread, where a blocking queued call would
 * deadlock.
 */
#include "ui/main/main_thread_step.h"

#include <QThread>

namespace pellucor {

void RunOnThreadOf(QObject *receiver, const std::function<void()> &step) {
    if (QThread::currentThread() == receiver->thread()) {
        step();
        return;
    }
    // Blocking keeps the referenced step alive until it has run.
    QMetaObject::invokeMethod(
        receiver, [&step] { step(); }, Qt::BlockingQueuedConnection);
}

} // namespace pellucor
