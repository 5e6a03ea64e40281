#pragma once

#include "cli/exit_status.h"
#include "cli/option_table.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace pellucor::cli {

// What pellucor-cli says of one command: its line in the program's usage, its --help and its
// exit statuses.
struct CommandInfo {
    QString name;        // as typed: "crawl", "--version"
    QString summary;     // its line in "pellucor-cli --help"
    QString synopsis;    // "Usage: ..." and what the command does, every line ending in '\n'
    OptionTable options; // setters writing into a target of their own (DetachedTable)
    QList<ExitMeaning> exits;
};

// The --help of a command: synopsis, options and exit statuses.
QString HelpText(const CommandInfo &info);

// The "Exit status: 0 ...; 1 ..." paragraph of a --help.
QString ExitStatusHelp(const QList<ExitMeaning> &exits);

// The start every command shares: "-h"/"--help" prints help() and ends the run; otherwise
// readArguments reads the command line, and a UsageError it raises is said with help() on
// standard error and ends the run as a bad command line. Then run() runs the command.
ExitStatus RunCommandLine(const QStringList &arguments, const std::function<QString()> &help,
                          const std::function<void()> &readArguments,
                          const std::function<ExitStatus()> &run);

} // namespace pellucor::cli
