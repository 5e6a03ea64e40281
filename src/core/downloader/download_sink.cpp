#include "core/downloader/download_sink.h"

#include "core/downloader/download_folder.h"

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
    // less the umask) like any file the user saves; the dot keeps it out of plain listings.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString path = PathInFolder(
            m_folder, QStringLiteral(".pellucor-%1.part")
                          .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0')));
        const int fd = ::open(QFile::encodeName(path).constData(),
                              O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
        if (fd >= 0) {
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
    const int fd = m_fd;
    m_fd = -1;
    // Some file systems report a full disk only when the file is closed.
    if (::close(fd) != 0 && errno != EINTR)
        return fail(QStringLiteral("Cannot write file"), errno);
    return true;
}

QString DownloadSink::commit(const QString &name) {
    const QString path = MoveToFreeName(m_temporaryPath, m_folder, name);
    m_temporaryPath.clear();
    return path;
}

void DownloadSink::discard() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temporaryPath.isEmpty()) {
        ::unlink(QFile::encodeName(m_temporaryPath).constData());
        m_temporaryPath.clear();
    }
}

} // namespace pellucor
