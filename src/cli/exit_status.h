#pragma once

#include <QString>
#include <QtGlobal>

#include <array>

namespace pellucor::cli {

// How a run of pellucor-cli ends, as scripts see it. Every command returns one of these; what
// each means for a command is in that command's description (command.h) and in its --help.
enum class ExitStatus : int {
    Done = 0,
    RunFailed = 1,      // the run broke down, or output could not be written
    BadCommandLine = 2, // the command line (or a file or folder it names) cannot serve
    SomeFailed = 3,     // some requests failed: pages, downloads, probes
    NothingLoaded = 4,  // no page yielded any text
    Interrupted = 130,  // Ctrl-C (SIGINT), as shells report it
    Terminated = 143,   // SIGTERM, as shells report it
};

inline constexpr std::array<ExitStatus, 7> kAllExitStatuses = {
    ExitStatus::Done,       ExitStatus::RunFailed,     ExitStatus::BadCommandLine,
    ExitStatus::SomeFailed, ExitStatus::NothingLoaded, ExitStatus::Interrupted,
    ExitStatus::Terminated};

constexpr int ExitCode(ExitStatus status) {
    return static_cast<int>(status);
}

// What a status means for one command: a line of its --help and a cell of the README's table.
struct ExitMeaning {
    ExitStatus status;
    QString meaning;
};

} // namespace pellucor::cli
