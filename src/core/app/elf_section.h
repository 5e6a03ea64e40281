#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace pellucor {

// Reads the contents of one named section of an ELF file (32 or 64 bit, either byte order)
// from its section header table, without loading the rest of the file.
// Returns nothing when the file is not an ELF file, is damaged, or has no such section with
// contents. Raises OsError with errno when opening or reading the file fails.
std::optional<QByteArray> ReadElfSection(const QString &path, const QByteArray &sectionName);

} // namespace pellucor
