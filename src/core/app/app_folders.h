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

// Why settings.ini must not be kept in a program folder that this user can write, in a few
// words ("program folder writable by others"); empty when it may. Whoever else can write to that
// folder could put a link there as settings.ini and have this user's writes land in any file this
// user can write, or read what they put there. So the folder must belong to this user and be
// writable by no one else (group included), and settings.ini in it must be absent or a regular file
// (a link is not followed to find out).
QString ProgramFolderRefusal(const QString &programFolder);

struct AppDataFolderChoice {
    QString folder; // ends in "/"
    // Set when the program's folder could be written but was passed over: what the user is told
    // once, "Settings kept per user: " and the refusal.
    QString notice;
};

// The folder that holds settings.ini: the program's folder when it is writable and
// ProgramFolderRefusal has nothing against it, else configBase/company/product/, which is
// created as needed (a failure to create it is ignored here and surfaces when settings are
// written).
AppDataFolderChoice ChooseAppDataFolder(const QString &programFolder, const QString &configBase,
                                        const QString &companyName, const QString &productName);

// desktop + "/WebsiteDownloads", or with 2, 3, ... appended while that name is taken. Creates
// nothing: the folder comes into being when it is first needed.
QString DefaultDownloadFolder(const QString &desktop);

} // namespace pellucor
