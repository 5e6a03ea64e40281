#pragma once

#include "core/crawler/stop_requested.h"

namespace pellucor::cli {

// The first Ctrl-C (SIGINT) or SIGTERM requests a stop through flag, so the lists gathered so
// far are still written; a second one ends the process at once.
void StopOnInterrupt(StopRequested &flag);

} // namespace pellucor::cli
