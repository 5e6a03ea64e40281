/*
 * Gives finished files their final names without replacing an existing entry, and holds the small
 * folder helpers around that. MoveToFreeName tries one candidate name after another through
 * ClaimName, which runs one of three ways to claim a name. Each way reports a Claim, and that
 * answer decides whether to stop, try the next number, fall back to another way or raise Error.
 * The cause of a failure travels in errno, so it must survive until the message is built.
 */
#include "core/downloader/download_folder.h"

#include "core/downloader/file_naming.h"
#include "core/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pellucor {
namespace {

// Taken moves on to the next number, Unsupported to the next method for the same name, and Failed
// ends the move with an Error.
enum class Claim { Done, Taken, Unsupported, Failed };

// EPERM is here because link reports it on file systems without hard links. A real permission
// problem also leads to the fallback, and then the last method's error is the one reported.
bool MeansUnsupported(int error) {
    return error == EINVAL || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP ||
           error == EPERM;
}

Claim ClaimByRename(int sourceDir, const QByteArray &source, const QByteArray &target) {
    if (::renameat2(sourceDir, source.constData(), AT_FDCWD, target.constData(),
                    RENAME_NOREPLACE) == 0)
        return Claim::Done;
    if (errno == EEXIST)
        return Claim::Taken;
    return MeansUnsupported(errno) ? Claim::Unsupported : Claim::Failed;
}

Claim ClaimByLink(int sourceDir, const QByteArray &source, const QByteArray &target) {
    // Between the two calls the file has both names, so it is never without one. An existing
    // target makes linkat fail with EEXIST.
    if (::linkat(sourceDir, source.constData(), AT_FDCWD, target.constData(), 0) == 0) {
        ::unlinkat(sourceDir, source.constData(), 0);
        return Claim::Done;
    }
    if (errno == EEXIST)
        return Claim::Taken;
    return MeansUnsupported(errno) ? Claim::Unsupported : Claim::Failed;
}

// Does not report Unsupported, which makes it the end of the chain of fallbacks.
Claim ClaimByReserving(int sourceDir, const QByteArray &source, const QByteArray &target) {
    // O_EXCL fails on any existing entry, a dangling link included. The empty placeholder is
    // replaced by the finished file at once, so nothing incomplete stays under the name.
    const int fd = ::open(target.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0)
        return errno == EEXIST ? Claim::Taken : Claim::Failed;
    ::close(fd);
    if (::renameat(sourceDir, source.constData(), AT_FDCWD, target.constData()) == 0)
        return Claim::Done;
    // The unlink that removes the placeholder may overwrite errno, which MoveToFreeName reads for
    // its message.
    const int error = errno;
    ::unlink(target.constData());
    errno = error;
    return Claim::Failed;
}

Claim ClaimName(ClaimMethod method, int sourceDir, const QByteArray &source,
                const QByteArray &target) {
    switch (method) {
    case ClaimMethod::RenameNoReplace:
        return ClaimByRename(sourceDir, source, target);
    case ClaimMethod::HardLink:
        return ClaimByLink(sourceDir, source, target);
    case ClaimMethod::Reserve:
        break;
    }
    return ClaimByReserving(sourceDir, source, target);
}

} // namespace

qint64 FileSizeOf(const QString &path) {
    struct stat info {};
    if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return qint64(info.st_size);
}

bool IsExistingFolder(const QString &path) {
    return !path.isEmpty() && QFileInfo(path).isDir();
}

bool MakeFolder(const QString &folder) {
    if (folder.isEmpty())
        return false;
    // The check below decides, not mkpath's result, so a folder that was already there counts as
    // success.
    QDir().mkpath(folder);
    return IsExistingFolder(folder);
}

void SyncFolder(const QString &folder) {
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    // Only an interrupted call is repeated; another error ends the loop, as a failed sync is not
    // reported.
    while (::fsync(fd) != 0 && errno == EINTR) {
    }
    ::close(fd);
}

QString PathInFolder(const QString &folder, const QString &name) {
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

QString MoveToFreeName(const QString &source, const QString &folder, const QString &name,
                       ClaimMethod first) {
    // With AT_FDCWD a relative source is looked up from the current directory; an absolute one
    // ignores it.
    return MoveToFreeName(AT_FDCWD, source, folder, name, first);
}

QString MoveToFreeName(int sourceDir, const QString &source, const QString &folder,
                       const QString &name, ClaimMethod first) {
    const QByteArray from = QFile::encodeName(source);
    // Kept outside the loop, so a method found unsupported is not tried again for later numbers.
    ClaimMethod method = first;
    for (qint64 k = 0;; ++k) {
        const QString target = PathInFolder(folder, k == 0 ? name : NumberedFileName(name, k));
        const QByteArray to = QFile::encodeName(target);
        Claim claim = ClaimName(method, sourceDir, from, to);
        // Retries the same target, so k does not advance and no number is skipped. It ends at
        // Reserve at the latest.
        while (claim == Claim::Unsupported && method != ClaimMethod::Reserve) {
            method = method == ClaimMethod::RenameNoReplace ? ClaimMethod::HardLink
                                                            : ClaimMethod::Reserve;
            claim = ClaimName(method, sourceDir, from, to);
        }
        // Read before the message is put together, since those calls may change errno.
        const int error = errno;
        if (claim == Claim::Done)
            return target;
        if (claim != Claim::Taken)
            throw Error(QStringLiteral("Cannot create file \"%1\". %2")
                            .arg(target, qt_error_string(error)));
    }
}

} // namespace pellucor
