#pragma once

namespace pellucor::cli {

// The exit statuses the commands share besides 0 (done), 2 (a bad command line) and those of
// an interrupt (interrupt.h).
constexpr int kRunFailedExitCode = 1;     // the run broke down, or output could not be written
constexpr int kSomeFailedExitCode = 3;    // some requests failed: pages, downloads, probes
constexpr int kNothingLoadedExitCode = 4; // no page yielded any text

} // namespace pellucor::cli
