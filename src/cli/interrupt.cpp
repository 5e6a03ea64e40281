#include "cli/interrupt.h"

#include <atomic>
#include <csignal>

namespace pellucor::cli {
namespace {

StopRequested *g_flag = nullptr;
std::atomic<int> g_signal{0}; // the first stopping signal; 0: none yet
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void OnInterrupt(int signal) {
    int none = 0;
    g_signal.compare_exchange_strong(none, signal, std::memory_order_relaxed);
    if (g_flag)
        g_flag->set(); // a lock-free atomic store: safe in a signal handler
    // The next signal of either kind takes its default course (sigaction is safe here).
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    sigaction(SIGINT, &standard, nullptr);
    sigaction(SIGTERM, &standard, nullptr);
}

} // namespace

void StopOnInterrupt(StopRequested &flag) {
    g_flag = &flag;
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool InterruptReceived() {
    return g_signal.load(std::memory_order_relaxed) != 0;
}

ExitStatus InterruptedExitStatus() {
    // Only SIGINT and SIGTERM are caught; shells report a signal as 128 plus its number.
    static_assert(ExitCode(ExitStatus::Interrupted) == 128 + SIGINT);
    static_assert(ExitCode(ExitStatus::Terminated) == 128 + SIGTERM);
    return g_signal.load(std::memory_order_relaxed) == SIGTERM ? ExitStatus::Terminated
                                                               : ExitStatus::Interrupted;
}

} // namespace pellucor::cli
