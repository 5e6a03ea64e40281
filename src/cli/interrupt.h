#pragma once

#include "core/crawler/stop_requested.h"

namespace pellucor::cli {

// The first Ctrl-C (SIGINT) or SIGTERM requests a stop through flag, so the lists gathered so
// far are still written; a second one ends the process at once.
void StopOnInterrupt(StopRequested &flag);

// True once Ctrl-C (or SIGTERM) has arrived, so a stop by the user can be told from one by the
// file limit.
bool InterruptReceived();

// The exit status of a run the user interrupted, as shells report a SIGINT.
constexpr int kInterruptedExitCode = 130;

} // namespace pellucor::cli
