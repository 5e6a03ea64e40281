/*
 * Gives tests plain helpers for files, folders and named pipes, plus a probe for private mounts.
 * Most are single calls that report failure through their result or a test assertion. The pipe
 * reader alone keeps state: its thread collects bytes from construction on, and finish() ends and
 * joins it.
 */
#include "support/test_files.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <chrono>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pellucor::test {

QByteArray ReadFile(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void WriteFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    // ASSERT leaves only this function; the calling test goes on unless it checks for the failure.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size()) << path.toStdString();
}

// The period is 23, so the default seed runs from 'a' to 'w' and byte 23 is 'a' again.
QByteArray PatternBytes(int size, char seed) {
    QByteArray body;
    body.reserve(size);
    for (int i = 0; i < size; ++i)
        body.append(char(seed + i % 23));
    return body;
}

QStringList Entries(const QString &folder) {
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

unsigned TypeAt(const QString &path) {
    struct stat found {};
    return ::lstat(QFile::encodeName(path).constData(), &found) == 0 ? found.st_mode & S_IFMT : 0;
}

PipeReader::PipeReader(const QString &path) : m_path(QFile::encodeName(path)) {
    m_thread = std::thread([this] {
        const int fd = ::open(m_path.constData(), O_RDONLY | O_CLOEXEC); // waits for a writer
        char buffer[4096];
        for (ssize_t got; fd >= 0 && (got = ::read(fd, buffer, sizeof buffer)) > 0;)
            m_received.append(buffer, qsizetype(got));
        if (fd >= 0)
            ::close(fd);
        m_done = true;
    });
}

PipeReader::~PipeReader() {
    if (m_thread.joinable())
        finish();
}

// Opening and closing the write end releases a reader still blocked in open() and gives it end of
// file. m_received has no lock of its own, so it is returned only after the join.
QByteArray PipeReader::finish() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!m_done && std::chrono::steady_clock::now() < deadline) {
        // Without O_NONBLOCK this open would itself block when no reader is there; with it, it
        // fails at once and the loop tries again.
        const int fd = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0)
            ::close(fd);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    m_thread.join();
    return m_received;
}

bool CanMountPrivately() {
    QProcess probe;
    probe.start(QStringLiteral("unshare"),
                {QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"),
                 QStringLiteral("mount -t tmpfs -o size=64k tmpfs /mnt")});
    return probe.waitForFinished(10000) && probe.exitStatus() == QProcess::NormalExit &&
           probe.exitCode() == 0;
}

} // namespace pellucor::test
