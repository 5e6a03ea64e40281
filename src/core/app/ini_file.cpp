#include "core/app/ini_file.h"

#include "core/error.h"
#include "core/text/ascii.h"

#include <QByteArrayList>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace pellucor {
namespace {

// The file as it is on disk: its lines as bytes, each without its "\n", so that lines the
// program does not own go back exactly as they came, whatever bytes they hold.
struct RawFile {
    QByteArray data; // the whole file; the lines read from it point into it
    QByteArray bom;
    QList<QByteArray> lines;
    QByteArray lineEnd = "\n"; // how the file ends its lines; new lines follow it
};

// Nothing when the file exists but cannot be read, and when it is anything but a regular file:
// a symbolic link is not followed (a write would then replace the link, not what it names),
// and a pipe or a device would not give settings back.
std::optional<RawFile> ReadRaw(const QString &path) {
    RawFile raw;
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return raw;
        return std::nullopt;
    }
    struct stat info {};
    QFile file;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
    raw.data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    QByteArrayView bytes = raw.data;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        raw.bom = bytes.first(3).toByteArray();
        bytes = bytes.sliced(3);
    }
    // Each line is a view into the data, not a copy: a value may hold many megabytes.
    while (!bytes.isEmpty()) {
        const qsizetype end = bytes.indexOf('\n');
        const QByteArrayView line = end < 0 ? bytes : bytes.first(end);
        raw.lines.append(QByteArray::fromRawData(line.data(), line.size()));
        bytes = end < 0 ? QByteArrayView() : bytes.sliced(end + 1);
    }
    if (!raw.lines.isEmpty() && raw.lines.constFirst().endsWith('\r'))
        raw.lineEnd = "\r\n";
    return raw;
}

// A value on one line: each CR LF, CR or LF becomes one blank. Both are ASCII, so the UTF-8
// bytes can be searched and changed directly.
QByteArray OneLine(QByteArray value) {
    if (!value.contains('\r') && !value.contains('\n'))
        return value; // the usual case, and a value of many megabytes is not copied
    value.replace("\r\n", " ");
    value.replace('\r', ' ');
    value.replace('\n', ' ');
    return value;
}

bool IsBlankByte(char c) {
    return c == ' ' || c == '\t';
}

QByteArrayView TrimBlanks(QByteArrayView bytes) {
    while (!bytes.isEmpty() && IsBlankByte(bytes.front()))
        bytes = bytes.sliced(1);
    while (!bytes.isEmpty() && IsBlankByte(bytes.back()))
        bytes.chop(1);
    return bytes;
}

// What a write needs to know of a line of the file, taken from its bytes without decoding the
// whole line: a value may hold many megabytes, and the markers, blanks and "=" are ASCII.
struct LineInfo {
    std::optional<QString> section; // lower-cased, for a header line
    std::optional<QString> key;     // lower-cased, for a key=value line
    bool blank = false;
};

LineInfo Inspect(QByteArrayView line) {
    if (line.endsWith('\r'))
        line.chop(1);
    LineInfo info;
    const QByteArrayView trimmed = TrimBlanks(line);
    info.blank = trimmed.isEmpty();
    if (trimmed.startsWith('[')) {
        if (const qsizetype close = trimmed.indexOf(']'); close >= 0) {
            info.section = AsciiLower(QString::fromUtf8(TrimBlanks(trimmed.sliced(1, close - 1))));
            return info;
        }
    }
    if (const qsizetype equals = line.indexOf('='); equals >= 0)
        info.key = AsciiLower(QString::fromUtf8(TrimBlanks(line.first(equals))));
    return info;
}

[[noreturn]] void ThrowUnableToWrite(const QString &path) {
    throw Error(QStringLiteral("Unable to write to %1")
                    .arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath())));
}

} // namespace

IniFile::IniFile(QString path) : m_path(std::move(path)) {}

QHash<QString, QString> IniFile::readSection(const QString &section) const {
    QHash<QString, QString> values;
    const std::optional<RawFile> raw = ReadRaw(m_path);
    if (!raw)
        return values;
    const QString wanted = AsciiLower(section);
    bool inSection = false;
    for (QByteArrayView line : raw->lines) {
        const LineInfo info = Inspect(line);
        if (info.section) {
            inSection = *info.section == wanted;
            continue;
        }
        if (!inSection || !info.key || values.contains(*info.key))
            continue;
        if (line.endsWith('\r'))
            line.chop(1);
        values.insert(*info.key, QString::fromUtf8(line.sliced(line.indexOf('=') + 1)));
    }
    return values;
}

void IniFile::write(const QString &section, const Values &values) const {
    EncodedValues encoded;
    encoded.reserve(values.size());
    for (const auto &[key, value] : values)
        encoded.append({key, value.toUtf8()});
    write(section, encoded);
}

void IniFile::write(const QString &section, const EncodedValues &values) const {
    // Without the old contents the other keys would be lost: refuse rather than write over them.
    std::optional<RawFile> read = ReadRaw(m_path);
    if (!read)
        ThrowUnableToWrite(m_path);
    const QByteArray &lineEnd = read->lineEnd;
    // Each line as the pieces it is written from: a line of a value of many megabytes is its
    // key and "=", then the value itself, never joined into one more copy.
    QList<QByteArrayList> lines;
    QList<LineInfo> infos; // what each line is, for finding sections and keys
    lines.reserve(read->lines.size());
    infos.reserve(read->lines.size());
    for (const QByteArray &line : std::as_const(read->lines)) {
        lines.append({line});
        infos.append(Inspect(line));
    }
    // The first piece shows what the line is: a header, or a key with its "=".
    auto put = [&](qsizetype at, QByteArrayList pieces, bool replace) {
        LineInfo info = Inspect(pieces.constFirst());
        if (lineEnd == "\r\n")
            pieces.append(QByteArrayLiteral("\r"));
        if (replace) {
            lines[at] = std::move(pieces);
            infos[at] = std::move(info);
        } else {
            lines.insert(at, std::move(pieces));
            infos.insert(at, std::move(info));
        }
    };

    const QString wanted = AsciiLower(section);
    qsizetype header = -1;
    for (qsizetype i = 0; i < infos.size() && header < 0; ++i) {
        if (infos.at(i).section == wanted)
            header = i;
    }
    if (header < 0) {
        if (!infos.isEmpty() && !infos.constLast().blank)
            put(infos.size(), {QByteArray()}, false);
        put(infos.size(), {'[' + section.toUtf8() + ']'}, false);
        header = infos.size() - 1;
    }

    for (const auto &[key, value] : values) {
        const QString lowerKey = AsciiLower(key);
        qsizetype end = header + 1;  // first line after the section
        qsizetype lastUsed = header; // last non-blank line of the section
        qsizetype existing = -1;
        for (; end < infos.size() && !infos.at(end).section; ++end) {
            if (!infos.at(end).blank)
                lastUsed = end;
            if (existing < 0 && infos.at(end).key == lowerKey)
                existing = end;
        }
        put(existing >= 0 ? existing : lastUsed + 1, {key.toUtf8() + '=', OneLine(value)},
            existing >= 0);
    }

    // ReadRaw has just found a regular file or none at all, so QSaveFile, which would follow a
    // link, writes a new file beside it and renames it over the path. The program keeps its
    // INI files in folders that only this user can write (ChooseAppDataFolder), so no one else
    // can put a link there in between. The pieces go out one by one rather than joined first,
    // which would copy a value of many megabytes once more.
    QSaveFile file(m_path);
    bool written = file.open(QIODevice::WriteOnly) && file.write(read->bom) == read->bom.size();
    for (const QByteArrayList &line : std::as_const(lines)) {
        for (const QByteArray &piece : line)
            written = written && file.write(piece) == piece.size();
        written = written && file.write("\n", 1) == 1;
    }
    if (!written || !file.commit())
        ThrowUnableToWrite(m_path);
}

} // namespace pellucor
