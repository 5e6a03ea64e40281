#pragma once

#include <atomic>

namespace pellucor {

// The one stop flag of crawls and downloads. Set by the Stop buttons and by the file limit,
// cleared by Start and Download, only ever polled. Lock-free, so a signal handler may set it.
class StopRequested {
public:
    void set() noexcept { m_flag.store(true, std::memory_order_relaxed); }
    void clear() noexcept { m_flag.store(false, std::memory_order_relaxed); }
    bool isSet() const noexcept { return m_flag.load(std::memory_order_relaxed); }

private:
    std::atomic<bool> m_flag{false};
    static_assert(std::atomic<bool>::is_always_lock_free);
};

} // namespace pellucor
