#include "cli/interrupt.h"

#include <atomic>
#include <csignal>

namespace pellucor::cli {
namespace {

StopRequested *g_flag = nullptr;
std::atomic<bool> g_interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void OnInterrupt(int) {
    g_interrupted.store(true, std::memory_order_relaxed);
    if (g_flag)
        g_flag->set(); // a lock-free atomic store: safe in a signal handler
}

} // namespace

void StopOnInterrupt(StopRequested &flag) {
    g_flag = &flag;
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND; // the next signal takes its default course
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool InterruptReceived() {
    return g_interrupted.load(std::memory_order_relaxed);
}

} // namespace pellucor::cli
