#include "cli/interrupt.h"

#include <csignal>

namespace pellucor::cli {
namespace {

StopRequested *g_flag = nullptr;

extern "C" void OnInterrupt(int) {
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

} // namespace pellucor::cli
