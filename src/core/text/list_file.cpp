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

} // namespace

// The bytes go to a new file beside the old one, which is synced to disk and then renamed over
// it. The error names the system's reason, which QSaveFile loses ("Unknown error").
void ReplaceFile(const QString &path, const QByteArray &bytes) {
    QFileInfo info(path);
    // A link is written through, as an editor would: the link stays, its target changes.
    const QString target = info.isSymLink() ? info.symLinkTarget() : path;
    const QString folder = QFileInfo(target).absolutePath();
    const QByteArray targetName = QFile::encodeName(target);

    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = QFile::encodeName(
            QStringLiteral("%1/.pellucor-%2.tmp")
                .arg(folder)
                .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0')));
        fd = ::open(temporary.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            Fail("Cannot create file", path, errno);
    }
    if (fd < 0)
        Fail("Cannot create file", path, EEXIST);

    // The new file keeps the old one's permissions where the file system has any.
    struct stat old {};
    if (::stat(targetName.constData(), &old) == 0)
        ::fchmod(fd, old.st_mode & 07777);
    int error = 0;
    if (!WriteAll(fd, bytes.constData(), bytes.size()))
        error = errno;
    while (error == 0 && ::fsync(fd) != 0) {
        if (errno != EINTR)
            error = errno;
    }
    if (::close(fd) != 0 && error == 0 && errno != EINTR)
        error = errno;
    if (error == 0 && ::rename(temporary.constData(), targetName.constData()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(temporary.constData());
        Fail("Cannot write file", path, error);
    }
    // The new name itself, so it lasts through a power cut; best effort.
    const int folderFd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
}

QByteArray EncodeListFile(const QStringList &lines) {
    return QByteArray("\xEF\xBB\xBF") + JoinLines(lines).toUtf8();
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
