#pragma once

#include <QString>

#include <array>
#include <optional>

namespace pellucor {

// The version strings of an executable file, in the order they are read.
struct TEXEVersionData {
    QString CompanyName;
    QString FileDescription;
    QString FileVersion;
    QString InternalName;
    QString LegalCopyright;
    QString LegalTrademarks;
    QString OriginalFileName;
    QString ProductName;
    QString ProductVersion;
    QString Comments;
    QString PrivateBuild;
    QString SpecialBuild;
};

// The fixed file version: four 16-bit numbers, most significant first (1.5.0.0).
using FixedFileVersion = std::array<quint16, 4>;

// Fills data from the version data the build wrote into the file at path. Only the string table
// of the first translation is used; a string that table lacks leaves its field as it was.
// Raises OsError: with errno when the file cannot be opened or read, and without a code
// ("A call to an OS function failed") when the file carries no usable version data or no
// translation.
void ReadVersionData(const QString &path, TEXEVersionData &data);

// The fixed file version of the file at path; nothing when the file carries no version data or
// cannot be read.
std::optional<FixedFileVersion> ReadFixedFileVersion(const QString &path);

} // namespace pellucor
