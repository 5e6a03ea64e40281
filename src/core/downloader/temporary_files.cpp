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
    // O_NOFOLLOW: a link with our name is the user's, never followed to what it points at.
    const int fd = ::open(encoded.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool removed = false;
    struct stat opened {};
    struct stat named {};
    // A download in progress holds the lock; its age says nothing, as a stalled transfer does
    // not touch its file.
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && Before(opened.st_mtim, runStart) &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(encoded.constData(), &named) == 0 &&
        named.st_dev == opened.st_dev && named.st_ino == opened.st_ino)
        removed = ::unlink(encoded.constData()) == 0;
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
