#pragma once

#include <QStringList>

namespace pellucor::cli {

// pellucor-cli probe [options] [LIST_FILE|-]: what the server says of each file, before any is
// downloaded.
int RunProbeCommand(const QStringList &arguments);

QString ProbeUsage();

} // namespace pellucor::cli
