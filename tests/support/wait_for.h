#pragma once

#include <functional>

namespace pellucor::test {

// The one way a test waits for something to happen: runs the event loop until condition holds,
// checking it first. False when it still does not hold after timeoutMs, so no test waits for
// ever.
bool WaitFor(const std::function<bool()> &condition, int timeoutMs = 20000);

} // namespace pellucor::test
