#pragma once

#include "cli/command.h"

#include <QStringList>

namespace pellucor::cli {

// pellucor-cli --version: prints "KESTRIX - Pellucor 1.5", read from the version data of the
// program file.
ExitStatus RunVersionCommand(const QStringList &arguments);

CommandInfo VersionCommandInfo();

} // namespace pellucor::cli
