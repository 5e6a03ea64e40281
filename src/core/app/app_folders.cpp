#include "core/app/app_folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pellucor {
namespace {

QString WithTrailingSlash(const QString &folder) {
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

QString LocationOrHome(QStandardPaths::StandardLocation location) {
    const QString path = QStandardPaths::writableLocation(location);
    return path.isEmpty() ? QDir::homePath() : path;
}

} // namespace

SystemFolders SystemFolders::FromSystem() {
    return {LocationOrHome(QStandardPaths::GenericConfigLocation),
            LocationOrHome(QStandardPaths::DesktopLocation)};
}

bool IsFolderWritable(const QString &folder) {
    const QByteArray probe =
        QFile::encodeName(WithTrailingSlash(folder) + QStringLiteral("chk.tmp"));
    // Create-only-if-new: an existing chk.tmp, maybe someone else's, is never opened or removed.
    const int fd = ::open(probe.constData(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    ::unlink(probe.constData());
    return true;
}

QString ProgramFolderRefusal(const QString &programFolder) {
    struct stat folder {};
    if (::stat(QFile::encodeName(programFolder).constData(), &folder) != 0)
        return QStringLiteral("program folder unreadable");
    if (folder.st_uid != ::geteuid())
        return QStringLiteral("program folder not yours");
    if ((folder.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return QStringLiteral("program folder writable by others");
    struct stat file {};
    const QByteArray settings =
        QFile::encodeName(WithTrailingSlash(programFolder) + QStringLiteral("settings.ini"));
    if (::lstat(settings.constData(), &file) != 0)
        return errno == ENOENT ? QString() : QStringLiteral("settings.ini unreadable");
    if (S_ISLNK(file.st_mode))
        return QStringLiteral("settings.ini is a link");
    if (!S_ISREG(file.st_mode))
        return QStringLiteral("settings.ini is not a regular file");
    return QString();
}

AppDataFolderChoice ChooseAppDataFolder(const QString &programFolder, const QString &configBase,
                                        const QString &companyName, const QString &productName) {
    // A folder this user cannot write is the usual installed case and needs no word; one that
    // can be written but is not safe to keep settings in does.
    QString refusal;
    if (IsFolderWritable(programFolder)) {
        refusal = ProgramFolderRefusal(programFolder);
        if (refusal.isEmpty())
            return {WithTrailingSlash(QFileInfo(programFolder).absoluteFilePath()), QString()};
    }
    const QString folder =
        QDir::cleanPath(QFileInfo(configBase).absoluteFilePath() + QLatin1Char('/') + companyName +
                        QLatin1Char('/') + productName);
    // mkpath rather than one folder at a time: the configuration base itself may not exist yet
    // on a fresh account.
    QDir().mkpath(folder);
    return {WithTrailingSlash(folder),
            refusal.isEmpty() ? QString() : QStringLiteral("Settings kept per user: ") + refusal};
}

QString DefaultDownloadFolder(const QString &desktop) {
    const QString base = QDir::cleanPath(desktop + QStringLiteral("/WebsiteDownloads"));
    // Any existing entry, a plain file or a dangling link included, takes the name: the folder
    // could not be created there.
    const auto taken = [](const QString &path) {
        const QFileInfo info(path);
        return info.exists() || info.isSymLink();
    };
    QString candidate = base;
    for (int n = 2; taken(candidate); ++n)
        candidate = base + QString::number(n);
    return candidate;
}

} // namespace pellucor
