#include "core/text/list_file.h"

#include "core/error.h"
#include "core/text/ascii.h"
#include "core/text/line_list.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pellucor {
namespace {

[[noreturn]] void Fail(const char *what, const QString &path, int error) {
    throw Error(
        QStringLiteral("%1 \"%2\". %3").arg(QLatin1String(what), path, qt_error_string(error)));
}

bool WriteAll(int fd, const char *data, qsizetype size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size_t(size));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

// How a path is written.
struct Target {
    enum Kind { Replaced, Stream, InPlace } kind = Replaced;
    QString file;        // Replaced: the file the new one takes the place of
    int descriptor = -1; // Stream: the program's own standard output or error
};

Target TargetOf(const QString &path) {
    struct stat found {};
    if (::stat(QFile::encodeName(path).constData(), &found) != 0) {
        // Nothing there yet (or a link to nothing): the new file is made where it points. Any
        // other reason surfaces when the new file is created.
        const QFileInfo info(path);
        return {Target::Replaced, info.isSymLink() ? info.symLinkTarget() : path};
    }
    if (S_ISDIR(found.st_mode))
        Fail("Cannot write file", path, EISDIR);
    if (!S_ISREG(found.st_mode))
        return {Target::InPlace, path};
    // Replacing the file behind our own output would cut the stream off from it (and end a
    // log the shell appends to): write where the shell pointed it instead.
    for (const int descriptor : {STDOUT_FILENO, STDERR_FILENO}) {
        struct stat open {};
        if (::fstat(descriptor, &open) == 0 && open.st_dev == found.st_dev &&
            open.st_ino == found.st_ino)
            return {Target::Stream, path, descriptor};
    }
    const QFileInfo info(path);
    return {Target::Replaced, info.isSymLink() ? info.canonicalFilePath() : path};
}

// Creates a new file with a name of its own beside target; its descriptor, or -1 with errno.
int CreateBeside(const QString &target, QByteArray &name) {
    const QString folder = QFileInfo(target).absolutePath();
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = QFile::encodeName(
            QStringLiteral("%1/.pellucor-%2.tmp")
                .arg(folder)
                .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0')));
        const int fd = ::open(name.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

int OpenInPlace(const QString &path) {
    int fd;
    do {
        fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

} // namespace

// The error names the system's reason, which QSaveFile loses ("Unknown error").
ListFileWriter::ListFileWriter(const QString &path) : m_path(path) {
    const Target target = TargetOf(path);
    switch (target.kind) {
    case Target::Stream:
        m_fd = ::fcntl(target.descriptor, F_DUPFD_CLOEXEC, 0);
        if (m_fd < 0)
            Fail("Cannot write file", path, errno);
        return;
    case Target::InPlace:
        m_fd = OpenInPlace(path);
        if (m_fd < 0)
            Fail("Cannot write file", path, errno);
        return;
    case Target::Replaced:
        break;
    }
    m_target = QFile::encodeName(target.file);
    m_fd = CreateBeside(target.file, m_temporary);
    if (m_fd < 0) {
        m_temporary.clear();
        Fail("Cannot create file", path, errno);
    }
    // The new file keeps the old one's permissions where the file system has any.
    struct stat old {};
    if (::stat(m_target.constData(), &old) == 0)
        ::fchmod(m_fd, old.st_mode & 07777);
}

ListFileWriter::~ListFileWriter() {
    if (m_fd >= 0)
        ::close(m_fd);
    if (!m_temporary.isEmpty())
        ::unlink(m_temporary.constData());
}

void ListFileWriter::write(const QByteArray &bytes) {
    if (m_error == 0 && m_fd >= 0 && !WriteAll(m_fd, bytes.constData(), bytes.size()))
        m_error = errno;
}

void ListFileWriter::commit() {
    if (m_fd < 0)
        return;
    const bool replacing = !m_temporary.isEmpty();
    while (replacing && m_error == 0 && ::fsync(m_fd) != 0) {
        if (errno != EINTR)
            m_error = errno;
    }
    if (::close(m_fd) != 0 && m_error == 0 && errno != EINTR)
        m_error = errno;
    m_fd = -1;
    if (replacing && m_error == 0 && ::rename(m_temporary.constData(), m_target.constData()) != 0)
        m_error = errno;
    if (m_error != 0)
        Fail("Cannot write file", m_path, m_error); // the destructor removes the new file
    if (!replacing)
        return;
    m_temporary.clear();
    // The new name itself, so it lasts through a power cut; best effort.
    const QByteArray folder =
        QFile::encodeName(QFileInfo(QFile::decodeName(m_target)).absolutePath());
    const int folderFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
}

void CheckListFileWritable(const QString &path) {
    const Target target = TargetOf(path);
    if (target.kind == Target::InPlace && ::access(QFile::encodeName(path).constData(), W_OK) != 0)
        Fail("Cannot write file", path, errno);
    if (target.kind != Target::Replaced)
        return;
    QByteArray probe;
    const int fd = CreateBeside(target.file, probe);
    if (fd < 0)
        Fail("Cannot create file", path, errno);
    ::close(fd);
    ::unlink(probe.constData());
}

void ReplaceFile(const QString &path, const QByteArray &bytes) {
    ListFileWriter writer(path);
    writer.write(bytes);
    writer.commit();
}

QByteArray EncodeListFile(const QStringList &lines) {
    // Line by line into UTF-8: a long list is never held once more as one text and again as its
    // bytes. Lines are joined by CR LF, so no surrogate pair spans two of them.
    qsizetype size = 3;
    for (const QString &line : lines)
        size += line.size() + 2;
    QByteArray bytes;
    bytes.reserve(size);
    bytes.append("\xEF\xBB\xBF");
    for (const QString &line : lines) {
        bytes.append(line.toUtf8());
        bytes.append("\r\n");
    }
    return bytes;
}

void WriteListFile(const QString &path, const QStringList &lines) {
    ReplaceFile(path, EncodeListFile(lines));
}
QStringList ParseListText(const QByteArray &bytes) {
    QByteArray content = bytes;
    if (content.startsWith("\xEF\xBB\xBF"))
        content.remove(0, 3);
    QStringList entries;
    for (const QString &line : SplitLines(QString::fromUtf8(content))) {
        const QString entry = TrimControl(line);
        if (!entry.isEmpty())
            entries.append(entry);
    }
    return entries;
}

QStringList ReadListFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Cannot open file \"%1\". %2").arg(path, file.errorString()));
    return ParseListText(file.readAll());
}

} // namespace pellucor
