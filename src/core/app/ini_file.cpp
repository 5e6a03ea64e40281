#include "core/app/ini_file.h"

#include "core/error.h"
#include "core/text/ascii.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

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
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        raw.bom = bytes.left(3);
        bytes.remove(0, 3);
    }
    if (bytes.isEmpty())
        return raw;
    raw.lines = bytes.split('\n');
    if (raw.lines.constLast().isEmpty())
        raw.lines.removeLast(); // the end of the last line, not an empty line
    if (!raw.lines.isEmpty() && raw.lines.constFirst().endsWith('\r'))
        raw.lineEnd = "\r\n";
    return raw;
}

// A line as text, without a CR before its end.
QString TextOf(const QByteArray &raw) {
    return QString::fromUtf8(raw.endsWith('\r') ? raw.chopped(1) : raw);
}

// The lines of the file as text. Nothing when the file exists but cannot be read.
std::optional<QStringList> ReadLines(const QString &path) {
    const std::optional<RawFile> raw = ReadRaw(path);
    if (!raw)
        return std::nullopt;
    QStringList lines;
    lines.reserve(raw->lines.size());
    for (const QByteArray &line : raw->lines)
        lines.append(TextOf(line));
    return lines;
}

bool IsBlank(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

QString TrimBlanks(const QString &text) {
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && IsBlank(text.at(first)))
        ++first;
    while (last > first && IsBlank(text.at(last - 1)))
        --last;
    return text.mid(first, last - first);
}

// The section a header line opens, lower-cased; nothing for other lines.
std::optional<QString> SectionOf(const QString &line) {
    const QString trimmed = TrimBlanks(line);
    if (!trimmed.startsWith(QLatin1Char('[')))
        return std::nullopt;
    const qsizetype close = trimmed.indexOf(QLatin1Char(']'));
    if (close < 0)
        return std::nullopt;
    return AsciiLower(TrimBlanks(trimmed.mid(1, close - 1)));
}

// The key of a key=value line, lower-cased; nothing for other lines.
std::optional<QString> KeyOf(const QString &line) {
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    if (equals < 0)
        return std::nullopt;
    return AsciiLower(TrimBlanks(line.left(equals)));
}

QString OneLine(const QString &value) {
    QString result = value;
    result.replace(QLatin1String("\r\n"), QLatin1String(" "));
    result.replace(QLatin1Char('\r'), QLatin1Char(' '));
    result.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return result;
}

[[noreturn]] void ThrowUnableToWrite(const QString &path) {
    throw Error(QStringLiteral("Unable to write to %1")
                    .arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath())));
}

} // namespace

IniFile::IniFile(QString path) : m_path(std::move(path)) {}

QHash<QString, QString> IniFile::readSection(const QString &section) const {
    QHash<QString, QString> values;
    const std::optional<QStringList> lines = ReadLines(m_path);
    if (!lines)
        return values;
    const QString wanted = AsciiLower(section);
    bool inSection = false;
    for (const QString &line : *lines) {
        if (const std::optional<QString> name = SectionOf(line)) {
            inSection = *name == wanted;
            continue;
        }
        if (!inSection)
            continue;
        if (const std::optional<QString> key = KeyOf(line); key && !values.contains(*key))
            values.insert(*key, line.mid(line.indexOf(QLatin1Char('=')) + 1));
    }
    return values;
}

void IniFile::write(const QString &section, const Values &values) const {
    // Without the old contents the other keys would be lost: refuse rather than write over them.
    std::optional<RawFile> read = ReadRaw(m_path);
    if (!read)
        ThrowUnableToWrite(m_path);
    QList<QByteArray> &lines = read->lines;
    const QByteArray &lineEnd = read->lineEnd;
    QList<QString> text; // the same lines as text, for finding sections and keys
    text.reserve(lines.size());
    for (const QByteArray &line : lines)
        text.append(TextOf(line));
    auto put = [&](qsizetype at, const QString &line, bool replace) {
        QByteArray bytes = line.toUtf8();
        if (lineEnd == "\r\n")
            bytes += '\r';
        if (replace) {
            lines[at] = bytes;
            text[at] = line;
        } else {
            lines.insert(at, bytes);
            text.insert(at, line);
        }
    };

    const QString wanted = AsciiLower(section);
    qsizetype header = -1;
    for (qsizetype i = 0; i < text.size() && header < 0; ++i) {
        if (SectionOf(text.at(i)) == wanted)
            header = i;
    }
    if (header < 0) {
        if (!text.isEmpty() && !TrimBlanks(text.constLast()).isEmpty())
            put(text.size(), QString(), false);
        put(text.size(), QLatin1Char('[') + section + QLatin1Char(']'), false);
        header = text.size() - 1;
    }

    for (const auto &[key, value] : values) {
        const QString line = key + QLatin1Char('=') + OneLine(value);
        const QString lowerKey = AsciiLower(key);
        qsizetype end = header + 1;  // first line after the section
        qsizetype lastUsed = header; // last non-blank line of the section
        qsizetype existing = -1;
        for (; end < text.size() && !SectionOf(text.at(end)); ++end) {
            if (!TrimBlanks(text.at(end)).isEmpty())
                lastUsed = end;
            if (existing < 0 && KeyOf(text.at(end)) == lowerKey)
                existing = end;
        }
        if (existing >= 0)
            put(existing, line, true);
        else
            put(lastUsed + 1, line, false);
    }

    QByteArray bytes = read->bom;
    for (const QByteArray &line : std::as_const(lines)) {
        bytes += line;
        bytes += '\n';
    }
    // ReadRaw has just found a regular file or none at all, so QSaveFile, which would follow a
    // link, writes a new file beside it and renames it over the path. The program keeps its
    // INI files in folders that only this user can write (ChooseAppDataFolder), so no one else
    // can put a link there in between.
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        ThrowUnableToWrite(m_path);
}

} // namespace pellucor
