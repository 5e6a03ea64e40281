#include "core/downloader/download_sink.h"

#include "core/downloader/download_folder.h"
#include "core/downloader/temporary_files.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace pellucor {
namespace {

constexpr qsizetype kBufferSize = 256 * 1024;

} // namespace

DownloadSink::DownloadSink(QString folder, QString target)
    : m_folder(std::move(folder)), m_target(std::move(target)) {}

DownloadSink::~DownloadSink() {
    discard();
}

bool DownloadSink::fail(const QString &what, int error) {
    m_error = QStringLiteral("%1 \"%2\". %3").arg(what, m_target, qt_error_string(error));
    return false;
}

bool DownloadSink::open() {
    if (m_fd >= 0)
        return true;
    // A name of our own rather than mkstemp's, so the file gets the usual permissions (0666
    // less the umask) like any file the user saves, and a later run can tell it from the user's.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString path =
            PathInFolder(m_folder, TemporaryFileName(QRandomGenerator::global()->generate64()));
        const int fd = ::open(QFile::encodeName(path).constData(),
                              O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
        if (fd >= 0) {
            // Held until the file has its name or is gone: another run never removes it as
            // stale while this one is still on it.
            LockTemporaryFile(fd);
            m_fd = fd;
            m_temporaryPath = path;
            return true;
        }
        if (errno != EEXIST)
            return fail(QStringLiteral("Cannot create file"), errno);
    }
    return fail(QStringLiteral("Cannot create file"), EEXIST);
}

bool DownloadSink::write(const char *data, qsizetype size) {
    if (!open())
        return false;
    if (qsizetype(m_buffer.size()) + size > kBufferSize && !flush())
        return false;
    if (size >= kBufferSize)
        return writeOut(data, size);
    m_buffer.reserve(kBufferSize);
    m_buffer.insert(m_buffer.end(), data, data + size);
    return true;
}

bool DownloadSink::flush() {
    const bool written = writeOut(m_buffer.data(), qsizetype(m_buffer.size()));
    m_buffer.clear(); // keeps the capacity
    return written;
}

bool DownloadSink::writeOut(const char *data, qsizetype size) {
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
    return true;
}

bool DownloadSink::finish() {
    if (!open() || !flush())
        return false;
    // On disk before it may get its name: after a power cut the name holds either nothing or
    // the whole file. This is also where a full disk shows on file systems that allocate late.
    while (::fsync(m_fd) != 0) {
        if (errno != EINTR)
            return fail(QStringLiteral("Cannot write file"), errno);
    }
    return true;
}

QString DownloadSink::commit(const QString &name) {
    const QString path = MoveToFreeName(m_temporaryPath, m_folder, name);
    m_temporaryPath.clear();
    ::close(m_fd); // the data is already on disk; this only lets go of the lock
    m_fd = -1;
    SyncFolder(m_folder); // the new name itself
    return path;
}

void DownloadSink::discard() {
    // Removed before the lock goes with the descriptor, so no other run ever sees it unlocked.
    if (!m_temporaryPath.isEmpty()) {
        ::unlink(QFile::encodeName(m_temporaryPath).constData());
        m_temporaryPath.clear();
    }
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

} // namespace pellucor
