/*
 * Keeps what cut-off downloads left behind in one hidden folder per download folder, and clears
 * out what can no longer be resumed. The constructor opens that folder once; the files inside are
 * then read, written and removed relative to the descriptor it keeps. An address is hashed into a
 * key that names both its data file and its record, so a later run finds them again. Records have
 * no lock of their own: PartialFile locks the data file before it touches the record, and
 * removeStale() tries the same lock to tell a dead file from a live one.
 */
#include "core/downloader/partial_folder.h"

#include "core/downloader/download_folder.h"

#include <QCryptographicHash>
#include <QFile>
#include <QList>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pellucor {
namespace {

// decode() accepts only text that starts with exactly this line, so changing it makes existing
// records unreadable and their downloads start from zero.
const QByteArray kRecordHeader = "Pellucor partial download 1\n";
// Names are both made and recognised by this length; after a change KindOf() takes existing files
// for Other and they are never cleared.
constexpr qsizetype kKeyDigits = 32;
// Must match the zero-padded number PartialFile::openExtra() puts into its names.
constexpr qsizetype kRandomDigits = 16;
constexpr off_t kMaxRecordSize = 64 * 1024;

bool IsLowerHex(QStringView text) {
    for (const QChar c : text) {
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
              (c >= QLatin1Char('a') && c <= QLatin1Char('f'))))
            return false;
    }
    return !text.isEmpty();
}

// Strict: a file changed at the very moment the run started does not count as older and stays.
bool Before(const timespec &a, const timespec &b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

QByteArray Encoded(const QString &name) {
    return QFile::encodeName(name);
}

// A header value or an address goes into one line of the record.
bool FitsOneLine(const QByteArray &value) {
    return !value.contains('\n') && !value.contains('\r');
}

// What a name in the folder is to us.
enum class Kind { Other, Slot, Extra, Record };

// Sorts by exact shape: 32 digits plus ".part" is a slot (37 characters), while "-", 16 digits and
// ".part" after the key is an extra (54). key can be set even when the answer is Other.
Kind KindOf(const QString &name, QString &key) {
    if (name.size() < kKeyDigits + 5 || !IsLowerHex(QStringView(name).left(kKeyDigits)))
        return Kind::Other;
    key = name.left(kKeyDigits);
    const QStringView rest = QStringView(name).mid(kKeyDigits);
    if (rest == QLatin1String(".part"))
        return Kind::Slot;
    if (rest == QLatin1String(".meta"))
        return Kind::Record;
    if (rest.size() == 1 + kRandomDigits + 5 && rest.startsWith(QLatin1Char('-')) &&
        rest.endsWith(QLatin1String(".part")) && IsLowerHex(rest.mid(1, kRandomDigits)))
        return Kind::Extra;
    return Kind::Other;
}

} // namespace

// decode() expects these lines in this order. A line break inside a value would shift them, so
// writeRecord() checks for that first.
QByteArray PartialRecord::encode() const {
    QByteArray text = kRecordHeader;
    text += "url=" + url.toUtf8() + '\n';
    text += "etag=" + etag + '\n';
    text += "last-modified=" + lastModified + '\n';
    text += "length=" + QByteArray::number(length) + '\n';
    return text;
}

std::optional<PartialRecord> PartialRecord::decode(const QByteArray &text) {
    if (!text.startsWith(kRecordHeader) || !text.endsWith('\n'))
        return std::nullopt;
    // Without dropping the last line break, split() would give a fifth, empty entry and the check
    // for four lines would refuse every record.
    const QList<QByteArray> lines = text.mid(kRecordHeader.size()).chopped(1).split('\n');
    if (lines.size() != 4 || !lines[0].startsWith("url=") || !lines[1].startsWith("etag=") ||
        !lines[2].startsWith("last-modified=") || !lines[3].startsWith("length="))
        return std::nullopt;
    PartialRecord record;
    record.url = QString::fromUtf8(lines[0].mid(4));
    record.etag = lines[1].mid(5);
    record.lastModified = lines[2].mid(14);
    bool number = false;
    record.length = lines[3].mid(7).toLongLong(&number);
    // -1 stands for an unknown length, so only lower values are refused. A record without ETag and
    // Last-Modified has nothing to send as If-Range.
    if (!number || record.length < -1 || !record.resumable())
        return std::nullopt;
    return record;
}

// m_fd stays -1 unless every check passes, and m_error is set on each way out before that.
PartialFolder::PartialFolder(QString downloadFolder) : m_downloadFolder(std::move(downloadFolder)) {
    const int parent =
        ::open(Encoded(m_downloadFolder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0) {
        m_error = qt_error_string(errno);
        return;
    }
    // The owner is needed for the comparison below: on a mount that shows every entry as owned by
    // 0, user 1000's new folder shows 0 as well and is accepted because its parent does too.
    struct stat folder {};
    const QByteArray own = Encoded(name());
    if (::fstat(parent, &folder) != 0 ||
        (::mkdirat(parent, own.constData(), 0700) != 0 && errno != EEXIST)) {
        m_error = qt_error_string(errno);
        ::close(parent);
        return;
    }
    const int fd =
        ::openat(parent, own.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // Saved at once, since close() may overwrite errno.
    const int openError = errno;
    ::close(parent);
    struct stat info {};
    // Another user's folder could feed us their data as the start of a file, and a link could
    // send ours anywhere. One owned like the download folder itself is as safe as that folder
    // (file systems without owners show every entry so).
    if (fd < 0 || ::fstat(fd, &info) != 0 ||
        (info.st_uid != ::geteuid() && info.st_uid != folder.st_uid)) {
        // ELOOP and ENOTDIR mean that a link or a file has the name, which the second text
        // explains better than the system's.
        m_error = fd < 0 && openError != ELOOP && openError != ENOTDIR
                      ? qt_error_string(openError)
                      : QStringLiteral("\"%1\" is not a folder of this user's.").arg(path());
        if (fd >= 0)
            ::close(fd);
        return;
    }
    m_fd = fd;
}

PartialFolder::~PartialFolder() {
    if (m_fd >= 0)
        ::close(m_fd);
}

QString PartialFolder::name() {
    return QStringLiteral(".pellucor-partial");
}

// The same address gives the same key in every run, and characters such as "/" never reach a file
// name.
QString PartialFolder::slotKey(const QString &url) {
    return QString::fromLatin1(QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Sha256)
                                   .toHex()
                                   .left(kKeyDigits));
}

QString PartialFolder::path() const {
    return PathInFolder(m_downloadFolder, name());
}

std::optional<PartialRecord> PartialFolder::readRecord(const QString &key) const {
    // O_NONBLOCK keeps the open from hanging on a pipe that has this name; the S_ISREG check then
    // turns it away.
    const int fd = ::openat(m_fd, Encoded(key + QStringLiteral(".meta")).constData(),
                            O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat info {};
    QByteArray text;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= kMaxRecordSize) {
        text.resize(qsizetype(info.st_size));
        const ssize_t got = ::pread(fd, text.data(), size_t(text.size()), 0);
        // After a failed read, or when the file was not fit to read, text is empty and decode()
        // refuses it.
        text.resize(got < 0 ? 0 : qsizetype(got));
    }
    ::close(fd);
    std::optional<PartialRecord> record = PartialRecord::decode(text);
    // A record that was copied or renamed to another key must not vouch for that key's data.
    if (record && slotKey(record->url) != key)
        return std::nullopt;
    return record;
}

bool PartialFolder::writeRecord(const QString &key, const PartialRecord &record) const {
    if (!record.resumable() || !FitsOneLine(record.url.toUtf8()) || !FitsOneLine(record.etag) ||
        !FitsOneLine(record.lastModified))
        return false;
    const QByteArray text = record.encode();
    // Overwritten in place: if the program dies midway, the cut text lacks lines or its final line
    // break, and decode() refuses it.
    const int fd = ::openat(m_fd, Encoded(key + QStringLiteral(".meta")).constData(),
                            O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, text.constData(), size_t(text.size())) == text.size();
    ::close(fd);
    // A short write counts as failure too, and the piece is removed. PartialFile then treats its
    // data as not resumable.
    if (!written)
        removeRecord(key);
    return written;
}

void PartialFolder::removeRecord(const QString &key) const {
    ::unlinkat(m_fd, Encoded(key + QStringLiteral(".meta")).constData(), 0);
}

int PartialFolder::removeStale(const timespec &runStart) const {
    if (m_fd < 0)
        return 0;
    QStringList names;
    // closedir() closes the descriptor it was given, so it gets a duplicate. The two share one
    // read position, hence the rewind before listing.
    const int listed = ::dup(m_fd);
    if (DIR *dir = listed >= 0 ? ::fdopendir(listed) : nullptr) {
        ::rewinddir(dir);
        while (const dirent *entry = ::readdir(dir))
            names.append(QFile::decodeName(entry->d_name));
        ::closedir(dir);
    } else if (listed >= 0) {
        ::close(listed);
    }

    // A record removed along with its slot is not counted, so the pair adds 1 whichever of the two
    // is listed first.
    int removed = 0;
    for (const QString &name : std::as_const(names)) {
        QString key;
        const Kind kind = KindOf(name, key);
        if (kind == Kind::Other)
            continue;
        const QByteArray encoded = Encoded(name);
        struct stat named {};
        // Only a regular file is opened at all; anything newer than the run may be a download
        // that has not locked its file yet.
        if (::fstatat(m_fd, encoded.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(named.st_mode) || !Before(named.st_mtim, runStart))
            continue;
        if (kind == Kind::Record) {
            struct stat data {};
            // Only ENOENT proves the data is gone; after any other error the record stays.
            if (::fstatat(m_fd, Encoded(key + QStringLiteral(".part")).constData(), &data,
                          AT_SYMLINK_NOFOLLOW) != 0 &&
                errno == ENOENT && ::unlinkat(m_fd, encoded.constData(), 0) == 0)
                ++removed;
            continue;
        }
        // Opened for writing because some file systems (NFS) lock only files open for writing.
        const int fd = ::openat(m_fd, encoded.constData(),
                                O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat opened {};
        // The name may have passed to another file since fstatat(), so device and inode must still
        // match. The lock attempt does not wait: failure means a download may be using the file.
        const bool dead = ::fstat(fd, &opened) == 0 && opened.st_dev == named.st_dev &&
                          opened.st_ino == named.st_ino && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        const std::optional<PartialRecord> record =
            kind == Kind::Slot ? readRecord(key) : std::nullopt;
        // With a recorded length of 1000, 400 bytes are kept, while 0 or 1000 leave nothing to
        // continue. An extra has no record, so it goes as soon as it is dead.
        const bool resumable = record && record->canContinue(qint64(opened.st_size));
        if (dead && !resumable) {
            // Removed before the lock goes with the descriptor, so no other run sees it
            // unlocked.
            if (::unlinkat(m_fd, encoded.constData(), 0) == 0)
                ++removed;
            if (kind == Kind::Slot)
                removeRecord(key);
        }
        ::close(fd);
    }
    return removed;
}

// Works by path, as rmdir() takes no descriptor; the check on m_fd leaves alone an entry the
// constructor refused.
void PartialFolder::removeIfEmpty() const {
    if (m_fd >= 0)
        ::rmdir(Encoded(path()).constData()); // refused while anything is inside
}

} // namespace pellucor
