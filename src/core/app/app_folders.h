#pragma once

#include <QString>

namespace pellucor {

// The per-user folders start-up works with. Tests point them into a temporary folder.
struct SystemFolders {
    QString configBase; // base of the per-user data folder
    QString desktop;    // where the default download folder goes

    // The user's configuration folder (QStandardPaths::GenericConfigLocation, ~/.config) and
    // desktop (QStandardPaths::DesktopLocation, ~/Desktop). When the system cannot name one
    // of them, the home folder stands in for it.
    static SystemFolders FromSystem();
};

// True when a new file can be created in folder: "chk.tmp" is created only if it does not exist
// yet, then removed again. An existing chk.tmp therefore makes the folder count as not
// writable, and is left alone.
bool IsFolderWritable(const QString &folder);

// The folder that holds settings.ini, ending in "/": the program's folder when it is writable,
// else configBase/company/product/, which is created as needed (a failure to create it is
// ignored here and surfaces when settings are written).
QString ChooseAppDataFolder(const QString &programFolder, const QString &configBase,
                            const QString &companyName, const QString &productName);

// desktop + "/WebsiteDownloads", or with 2, 3, ... appended while that name is taken. Creates
// nothing: the folder comes into being when it is first needed.
QString DefaultDownloadFolder(const QString &desktop);

} // namespace pellucor
