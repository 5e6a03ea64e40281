#include "core/app/app_folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <fcntl.h>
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

QString ChooseAppDataFolder(const QString &programFolder, const QString &configBase,
                            const QString &companyName, const QString &productName) {
    if (IsFolderWritable(programFolder))
        return WithTrailingSlash(QFileInfo(programFolder).absoluteFilePath());
    const QString folder =
        QDir::cleanPath(QFileInfo(configBase).absoluteFilePath() + QLatin1Char('/') + companyName +
                        QLatin1Char('/') + productName);
    // mkpath rather than one folder at a time: the configuration base itself may not exist yet
    // on a fresh account.
    QDir().mkpath(folder);
    return WithTrailingSlash(folder);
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
