#include "core/downloader/partial_file.h"

#include "core/downloader/download_folder.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pellucor {
namespace {

constexpr qsizetype kBufferSize = 256 * 1024;
// A large durable file is handed to the disk as it arrives rather than all at its end, so the
// flush before it gets its name stays short.
constexpr qint64 kWriteBackStep = 8 << 20;

bool IsIdentity(const QByteArray &coding) {
    return coding.isEmpty() || coding.trimmed().compare("identity", Qt::CaseInsensitive) == 0;
}

bool IsStrong(const QByteArray &etag) {
    return !etag.isEmpty() && !etag.startsWith("W/");
}

// "bytes 100-199/200": the first byte and the whole length (-1 for "*").
bool ParseContentRange(const QByteArray &value, qint64 &first, qint64 &total) {
    const QByteArray text = value.trimmed();
    if (!text.startsWith("bytes "))
        return false;
    const qsizetype dash = text.indexOf('-');
    const qsizetype slash = text.indexOf('/');
    if (dash < 0 || slash < dash)
        return false;
    bool ok = false;
    first = text.mid(6, dash - 6).trimmed().toLongLong(&ok);
    if (!ok)
        return false;
    const QByteArray length = text.mid(slash + 1).trimmed();
    if (length == "*") {
        total = -1;
        return true;
    }
    total = length.toLongLong(&ok);
    return ok;
}

} // namespace

PartialFile::PartialFile(std::shared_ptr<PartialFolder> folder, QString url, QString target,
                         std::atomic<qint64> *runBytes, bool durable)
    : m_folder(std::move(folder)), m_url(std::move(url)), m_target(std::move(target)),
      m_runBytes(runBytes), m_durable(durable), m_key(PartialFolder::slotKey(m_url)) {}

PartialFile::~PartialFile() {
    release();
}

bool PartialFile::fail(const QString &what, int error) {
    m_error = QStringLiteral("%1 \"%2\". %3").arg(what, m_target, qt_error_string(error));
    return false;
}

bool PartialFile::open() {
    if (m_fd >= 0)
        return true;
    if (m_folder->fd() < 0) {
        m_error =
            QStringLiteral("Cannot create file \"%1\". %2").arg(m_target, m_folder->errorText());
        return false;
    }
    return openSlot() || openExtra();
}

bool PartialFile::openSlot() {
    const QString name = m_key + QStringLiteral(".part");
    const QByteArray encoded = QFile::encodeName(name);
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int fd = ::openat(m_folder->fd(), encoded.constData(),
                                O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0)
            return false;
        struct stat opened {};
        if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) ||
            ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd); // another download has it
            return false;
        }
        // A run clearing leftovers may have removed the name between the open and the lock.
        struct stat named {};
        if (::fstatat(m_folder->fd(), encoded.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
            named.st_dev != opened.st_dev || named.st_ino != opened.st_ino) {
            ::close(fd);
            continue;
        }
        m_fd = fd;
        m_name = name;
        m_slot = true;
        const std::optional<PartialRecord> record = m_folder->readRecord(m_key);
        if (record && record->url == m_url && record->canContinue(qint64(opened.st_size))) {
            m_record = *record;
            m_recordValid = true;
            m_resumeFrom = qint64(opened.st_size);
            m_earlierData = true;
            m_received = m_resumeFrom;
            m_expected = m_record.length;
            return true;
        }
        if (!startOver()) {
            close(true);
            return false;
        }
        return true;
    }
    return false;
}

bool PartialFile::openExtra() {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name =
            QStringLiteral("%1-%2.part")
                .arg(m_key)
                .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
        const int fd =
            ::openat(m_folder->fd(), QFile::encodeName(name).constData(),
                     O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            // Held until the file has its name or is gone: another run never removes it as
            // stale while this one is still on it.
            ::flock(fd, LOCK_EX | LOCK_NB);
            m_fd = fd;
            m_name = name;
            m_slot = false;
            return true;
        }
        if (errno != EEXIST)
            return fail(QStringLiteral("Cannot create file"), errno);
    }
    return fail(QStringLiteral("Cannot create file"), EEXIST);
}

QList<QByteArray> PartialFile::requestHeaders() const {
    if (m_resumeFrom <= 0)
        return {};
    const QByteArray validator = IsStrong(m_record.etag) ? m_record.etag : m_record.lastModified;
    return {"Range: bytes=" + QByteArray::number(m_resumeFrom) + '-', "If-Range: " + validator};
}

bool PartialFile::startOver() {
    if (m_slot)
        m_folder->removeRecord(m_key);
    m_recordValid = false;
    m_record = PartialRecord();
    m_resumeFrom = 0;
    m_earlierData = false;
    m_restartWanted = false;
    m_buffer.clear();
    m_received = 0;
    m_expected = -1;
    if (::ftruncate(m_fd, 0) != 0)
        return fail(QStringLiteral("Cannot write file"), errno);
    return true;
}

bool PartialFile::continues(const ResponseHead &head) const {
    qint64 first = -1;
    qint64 total = -1;
    if (!IsIdentity(head.contentEncoding) || !ParseContentRange(head.contentRange, first, total) ||
        first != m_resumeFrom)
        return false;
    if (total >= 0 && m_record.length >= 0 && total != m_record.length)
        return false;
    // The rest of the same content only: a server that ignores If-Range but honours Range
    // would otherwise splice two versions of the file together.
    if (IsStrong(m_record.etag))
        return head.etag == m_record.etag;
    return !m_record.lastModified.isEmpty() && head.lastModified == m_record.lastModified;
}

bool PartialFile::begin(const ResponseHead &head) {
    if (m_resumeFrom > 0) {
        if (head.status == 206) {
            if (continues(head))
                return true;
            m_restartWanted = true;
            m_error = QStringLiteral("The server's answer does not continue \"%1\".").arg(m_target);
            return false;
        }
        // The whole file instead of the rest: the server ignores ranges, or the file changed.
        if (!startOver())
            return false;
    }
    const bool plain = IsIdentity(head.contentEncoding);
    m_expected = plain ? head.contentLength : -1;
    if (m_slot && head.status == 200 && plain &&
        head.acceptRanges.trimmed().compare("none", Qt::CaseInsensitive) != 0) {
        PartialRecord record;
        record.url = m_url;
        record.etag = IsStrong(head.etag) ? head.etag : QByteArray();
        record.lastModified = head.lastModified;
        record.length = head.contentLength;
        m_recordValid = m_folder->writeRecord(m_key, record);
        if (m_recordValid)
            m_record = record;
    }
    return true;
}

bool PartialFile::write(const char *data, qsizetype size) {
    if (m_fd < 0)
        return fail(QStringLiteral("Cannot write file"), EBADF);
    m_received.fetch_add(size, std::memory_order_relaxed);
    if (m_runBytes)
        m_runBytes->fetch_add(size, std::memory_order_relaxed);
    if (qsizetype(m_buffer.size()) + size > kBufferSize && !flush())
        return false;
    if (size >= kBufferSize)
        return writeOut(data, size);
    m_buffer.insert(m_buffer.end(), data, data + size);
    return true;
}

bool PartialFile::flush() {
    const bool written = writeOut(m_buffer.data(), qsizetype(m_buffer.size()));
    m_buffer.clear(); // keeps the capacity
    return written;
}

bool PartialFile::writeOut(const char *data, qsizetype size) {
    m_sinceWriteBack += size;
    while (size > 0) {
        const ssize_t written = ::write(m_fd, data, size_t(size));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return fail(QStringLiteral("Cannot write file"), errno);
        }
        data += written;
        size -= written;
    }
    // Only for a durable file: starting the write-back can wait for a busy disk, and that would
    // hold up every transfer of the run; otherwise the kernel writes back in its own time.
    if (m_durable && m_sinceWriteBack >= kWriteBackStep) {
        m_sinceWriteBack = 0;
        ::sync_file_range(m_fd, 0, 0, SYNC_FILE_RANGE_WRITE); // starts the write-back only
    }
    return true;
}

bool PartialFile::finish() {
    if (m_fd < 0)
        return fail(QStringLiteral("Cannot write file"), EBADF);
    if (!flush())
        return false;
    if (!m_durable)
        return true;
    // On disk before it may get its name: after a power cut the name holds either nothing or
    // the whole file. This is also where a full disk shows on file systems that allocate late.
    while (::fsync(m_fd) != 0) {
        if (errno != EINTR)
            return fail(QStringLiteral("Cannot write file"), errno);
    }
    return true;
}

qint64 PartialFile::size() const {
    struct stat info {};
    if (m_fd < 0 || ::fstat(m_fd, &info) != 0)
        return -1;
    return qint64(info.st_size);
}

QString PartialFile::commit(const QString &name) {
    // The record goes first, so it never outlives its data under another name.
    if (m_slot)
        m_folder->removeRecord(m_key);
    m_recordValid = false;
    const QString path = MoveToFreeName(m_folder->fd(), m_name, m_folder->downloadFolder(), name);
    m_name.clear();
    ::close(m_fd); // the data is already written; this only lets go of the lock
    m_fd = -1;
    if (m_durable)
        SyncFolder(m_folder->downloadFolder()); // the new name itself
    return path;
}

void PartialFile::release() {
    if (m_fd < 0)
        return;
    flush(); // what arrived is worth keeping even when the disk refused part of it
    const bool keep = m_slot && m_recordValid && m_record.canContinue(size());
    close(!keep);
}

void PartialFile::discard() {
    close(true);
}

void PartialFile::close(bool remove) {
    if (m_fd < 0)
        return;
    // Removed before the lock goes with the descriptor, so no other run ever sees it unlocked.
    if (remove) {
        if (!m_name.isEmpty())
            ::unlinkat(m_folder->fd(), QFile::encodeName(m_name).constData(), 0);
        if (m_slot)
            m_folder->removeRecord(m_key);
        m_recordValid = false;
    }
    m_name.clear();
    m_buffer.clear();
    ::close(m_fd);
    m_fd = -1;
}

} // namespace pellucor
