#pragma once

#include <QObject>

#include <functional>

namespace pellucor {

// Runs step on the thread of receiver and waits for it: the one way the worker threads reach
// the window. From the receiver's own thread it simply runs step.
void RunOnThreadOf(QObject *receiver, const std::function<void()> &step);

} // namespace pellucor
