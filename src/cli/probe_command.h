#pragma once

#include "cli/command.h"

#include <QStringList>

namespace pellucor::cli {

// pellucor-cli probe [options] [LIST_FILE|-]: what the server says of each file, before any is
// downloaded.
ExitStatus RunProbeCommand(const QStringList &arguments);

CommandInfo ProbeCommandInfo();

} // namespace pellucor::cli
