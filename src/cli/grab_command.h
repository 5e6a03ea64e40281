#pragma once

#include "cli/command.h"

#include <QStringList>

namespace pellucor::cli {

// pellucor-cli grab [options] URL
ExitStatus RunGrabCommand(const QStringList &arguments);

CommandInfo GrabCommandInfo();

} // namespace pellucor::cli
