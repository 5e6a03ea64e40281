#include "core/app/ini_file.h"

#include "core/error.h"
#include "core/text/ascii.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

#include <optional>

namespace pellucor {
namespace {

// The lines of the file, without their line ends and without a byte order mark. Nothing when
// the file exists but cannot be read.
std::optional<QStringList> ReadLines(const QString &path) {
    QFile file(path);
    if (!file.exists())
        return QStringList();
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    if (bytes.isEmpty())
        return QStringList();
    QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    if (lines.constLast().isEmpty())
        lines.removeLast(); // the end of the last line, not an empty line
    for (QString &line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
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
    std::optional<QStringList> read = ReadLines(m_path);
    if (!read)
        ThrowUnableToWrite(m_path);
    QStringList &lines = *read;

    const QString wanted = AsciiLower(section);
    qsizetype header = -1;
    for (qsizetype i = 0; i < lines.size() && header < 0; ++i) {
        if (SectionOf(lines.at(i)) == wanted)
            header = i;
    }
    if (header < 0) {
        if (!lines.isEmpty() && !TrimBlanks(lines.constLast()).isEmpty())
            lines.append(QString());
        lines.append(QLatin1Char('[') + section + QLatin1Char(']'));
        header = lines.size() - 1;
    }

    for (const auto &[key, value] : values) {
        const QString line = key + QLatin1Char('=') + OneLine(value);
        const QString lowerKey = AsciiLower(key);
        qsizetype end = header + 1;  // first line after the section
        qsizetype lastUsed = header; // last non-blank line of the section
        qsizetype existing = -1;
        for (; end < lines.size() && !SectionOf(lines.at(end)); ++end) {
            if (!TrimBlanks(lines.at(end)).isEmpty())
                lastUsed = end;
            if (existing < 0 && KeyOf(lines.at(end)) == lowerKey)
                existing = end;
        }
        if (existing >= 0)
            lines[existing] = line;
        else
            lines.insert(lastUsed + 1, line);
    }

    QByteArray bytes;
    for (const QString &line : lines) {
        bytes += line.toUtf8();
        bytes += '\n';
    }
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        ThrowUnableToWrite(m_path);
}

} // namespace pellucor
