#pragma once

#include <QString>

namespace pellucor {

// This machine's identifier as the update service sees it: a keyed hash of the system's machine
// id in GUID form (8-4-4-4-12 lower-case hexadecimal digits), so the raw id never leaves the
// machine and the value means nothing to any other program. Empty when the file is missing or
// empty; raises Error when it exists but cannot be read.
QString ReadMachineGuid(const QString &machineIdFile = QStringLiteral("/etc/machine-id"));

} // namespace pellucor
