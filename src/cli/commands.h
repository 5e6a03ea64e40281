#pragma once

#include "cli/command.h"

#include <QStringList>

#include <vector>

namespace pellucor::cli {

// A command pellucor-cli dispatches to: what it says of itself, and how it runs.
struct Command {
    CommandInfo (*info)();
    ExitStatus (*run)(const QStringList &arguments);
};

// Every command, in the order the program's usage lists them.
const std::vector<Command> &Commands();

// "pellucor-cli --help": the commands and what each does.
QString ProgramUsage();

// Runs the command named by the first argument with the others.
ExitStatus RunPellucorCli(QStringList arguments);

} // namespace pellucor::cli
