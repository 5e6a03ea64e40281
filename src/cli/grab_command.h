#pragma once

#include <QStringList>

namespace pellucor::cli {

// pellucor-cli grab [options] URL
int RunGrabCommand(const QStringList &arguments);

QString GrabUsage();

} // namespace pellucor::cli
