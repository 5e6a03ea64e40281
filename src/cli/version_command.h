#pragma once

#include <QString>

namespace pellucor::cli {

// pellucor-cli --version: prints "KESTRIX - Pellucor 1.5", read from the version data of the
// program file at programFilePath. Returns the exit code.
int RunVersionCommand(const QString &programFilePath);

} // namespace pellucor::cli
