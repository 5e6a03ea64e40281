#pragma once

// What the fuzz targets share: cutting one input into the several texts a parser takes, and a
// scratch file for the readers that take a path.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>

namespace pellucor::fuzz {

// The input as "field\nfield\n...rest": line() takes the next field, rest() what is left.
// A field runs to the next LF (or to the end), so every seed stays readable in an editor.
class FuzzInput {
public:
    FuzzInput(const uint8_t *data, size_t size)
        : m_bytes(QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size))) {}

    QByteArray lineBytes() {
        const qsizetype end = m_bytes.indexOf('\n', m_offset);
        const qsizetype stop = end < 0 ? m_bytes.size() : end;
        QByteArray field = m_bytes.mid(m_offset, stop - m_offset);
        m_offset = end < 0 ? m_bytes.size() : end + 1;
        return field;
    }
    QString line() { return QString::fromUtf8(lineBytes()); }

    QByteArray restBytes() const { return m_bytes.mid(m_offset); }
    QString rest() const { return QString::fromUtf8(restBytes()); }

private:
    QByteArray m_bytes;
    qsizetype m_offset = 0;
};

// A file of this process for the readers that take a path; in memory where /dev/shm exists,
// so a run is not bound by the disk.
inline QString ScratchPath(const char *name) {
    const QString folder = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm")
                                                                   : QDir::tempPath();
    return QStringLiteral("%1/pellucor-fuzz-%2-%3").arg(folder).arg(getpid()).arg(name);
}

inline void WriteScratch(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        std::abort(); // the harness itself failed: not a finding in the code under test
}

// A property the target checks failed: stop with a crash libFuzzer records.
#define PELLUCOR_FUZZ_CHECK(condition)                                                             \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            fprintf(stderr, "check failed: %s (%s:%d)\n", #condition, __FILE__, __LINE__);         \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)

} // namespace pellucor::fuzz
