#pragma once

#include "cli/exit_status.h"
#include "core/options/stop_requested.h"

namespace pellucor::cli {

// The first Ctrl-C (SIGINT) or SIGTERM requests a stop through flag, so the lists gathered so
// far are still written and temporary files removed; a second one ends the process at once.
void StopOnInterrupt(StopRequested &flag);

// True once Ctrl-C (or SIGTERM) has arrived, so a stop by the user can be told from one by the
// file limit.
bool InterruptReceived();

// The exit status of a run so stopped, as shells report the signal: Interrupted (130) after
// Ctrl-C, Terminated (143) after SIGTERM.
ExitStatus InterruptedExitStatus();

} // namespace pellucor::cli
