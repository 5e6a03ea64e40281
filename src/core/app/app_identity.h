#pragma once

#include "core/app/app_folders.h"
#include "core/app/version_data.h"

#include <QString>

#include <optional>

namespace pellucor {

// The program-wide identity and folders, set once at start-up on the main thread and only read
// afterwards (DownloadFolder also by the Browse... command).
//
// Start-up of the window program:
//   InitAppIdentity(programFile);       // names, caption, version
//   InitAppFolders(programFile);        // AppDataFolder, the desktop for the default folder
//   Settings settings(AppDataFolder() + "settings.ini");
//   AppOptions options = settings.load();
//   ... show options in the controls ...
//   settings.writeStartUpValues(options);
//   SetDownloadFolder(options.downloadDirectory);

// Reads the program file's version data. Raises OsError when the file carries none; the
// program's own file always does.
void InitAppIdentity(const QString &programFilePath);

// Chooses AppDataFolder beside the program file or under folders.configBase, and remembers
// folders.desktop for DefaultDownloadFolder(). Call after InitAppIdentity: the per-user folder is
// named after the company and the product.
void InitAppFolders(const QString &programFilePath,
                    const SystemFolders &folders = SystemFolders::FromSystem());

QString AppCompanyName();
QString AppProductName();
QString AppCaption(); // AppCompanyName + " - " + AppProductName
QString AppVersion(); // major.minor of the fixed file version
QString AppDataFolder();
// What the user should be told once about the choice of AppDataFolder (see
// AppDataFolderChoice::notice); usually empty.
QString AppDataFolderNotice();

// DefaultDownloadFolder(desktop) for the desktop of start-up (the system's when
// InitAppFolders has not run).
QString DefaultDownloadFolder();

QString DownloadFolder();
void SetDownloadFolder(const QString &folder);

// "%d.%d" of the two most significant parts; "65535.65535" when the version is unknown.
QString FormatAppVersion(const std::optional<FixedFileVersion> &version);

} // namespace pellucor
