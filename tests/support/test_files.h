#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <thread>

namespace pellucor::test {

// The bytes of a file, or "<missing>" when it cannot be read (no real file holds that).
QByteArray ReadFile(const QString &path);

// Writes bytes to path, replacing the file; fails the running test when it cannot.
void WriteFile(const QString &path, const QByteArray &bytes);

// size bytes of a repeating pattern that starts at seed: bodies that differ by their seed.
QByteArray PatternBytes(int size, char seed = 'a');

// Every entry of folder, hidden ones and links included, sorted by name.
QStringList Entries(const QString &folder);

// Whether a tiny file system can be mounted in a private mount namespace here (`unshare -m`):
// a real full or read-only disk for one process, gone with it.
bool CanMountPrivately();

// The type bits of what is at path (S_IFIFO, S_IFREG, ...), not following a link; 0 when
// nothing is there.
unsigned TypeAt(const QString &path);

// Reads a named pipe to its end on a thread of its own, as a program on its other side would.
class PipeReader {
public:
    explicit PipeReader(const QString &path);
    ~PipeReader();
    PipeReader(const PipeReader &) = delete;
    PipeReader &operator=(const PipeReader &) = delete;

    // What arrived. Should no writer have come, one is stood in for, so the wait is bounded.
    QByteArray finish();

private:
    QByteArray m_path;
    std::thread m_thread;
    std::atomic<bool> m_done{false};
    QByteArray m_received;
};

} // namespace pellucor::test
