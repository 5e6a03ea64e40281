#include "core/downloader/temporary_files.h"

#include "core/downloader/download_folder.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pellucor {
namespace {

const QLatin1String kPrefix(".pellucor-");
const QLatin1String kSuffix(".part");
constexpr qsizetype kIdDigits = 16;

bool IsLowerHexDigit(QChar c) {
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
           (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
}

bool Before(const timespec &a, const timespec &b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

bool RemoveIfStale(const QString &path, const timespec &runStart) {
    const QByteArray encoded = QFile::encodeName(path);
    // Only a regular file is opened at all: a link with our name is the user's, and a device
    // or a pipe is no file of ours.
    struct stat named {};
    if (::lstat(encoded.constData(), &named) != 0 || !S_ISREG(named.st_mode) ||
        !Before(named.st_mtim, runStart))
        return false;
    // Opened for writing because some file systems (NFS) lock only files open for writing.
    const int fd =
        ::open(encoded.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // A download in progress holds the lock; its age says nothing, as a stalled transfer does
    // not touch its file.
    struct stat opened {};
    const bool stale = ::fstat(fd, &opened) == 0 && opened.st_dev == named.st_dev &&
                       opened.st_ino == named.st_ino && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    const bool removed = stale && ::unlink(encoded.constData()) == 0;
    ::close(fd);
    return removed;
}

} // namespace

QString TemporaryFileName(quint64 id) {
    return kPrefix + QStringLiteral("%1").arg(id, kIdDigits, 16, QLatin1Char('0')) + kSuffix;
}

bool IsTemporaryFileName(const QString &name) {
    if (name.size() != kPrefix.size() + kIdDigits + kSuffix.size() || !name.startsWith(kPrefix) ||
        !name.endsWith(kSuffix))
        return false;
    for (qsizetype i = kPrefix.size(); i < kPrefix.size() + kIdDigits; ++i) {
        if (!IsLowerHexDigit(name.at(i)))
            return false;
    }
    return true;
}

bool LockTemporaryFile(int fd) {
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0;
}

int RemoveStaleTemporaryFiles(const QString &folder, const timespec &runStart) {
    int removed = 0;
    // One pass over the folder's names; only ours are looked at further.
    const QStringList names = QDir(folder).entryList({kPrefix + QLatin1Char('*') + kSuffix},
                                                     QDir::Files | QDir::Dirs | QDir::Hidden |
                                                         QDir::System | QDir::NoDotAndDotDot,
                                                     QDir::NoSort);
    for (const QString &name : names) {
        if (IsTemporaryFileName(name) && RemoveIfStale(PathInFolder(folder, name), runStart))
            ++removed;
    }
    return removed;
}

} // namespace pellucor
