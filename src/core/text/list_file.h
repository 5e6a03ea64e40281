#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace pellucor {

// The exported list format: UTF-8 with a byte order mark, one entry per line, CR LF after
// every line (the last included).
QByteArray EncodeListFile(const QStringList &lines);

// Writes lines to path in that format, replacing the file as a whole: until the new file is
// complete on disk the old one stays as it was, and a failed write leaves nothing behind.
// Raises Error with a message naming the file and the system's reason when it cannot.
void WriteListFile(const QString &path, const QStringList &lines);

// Replaces the file at path with bytes in one step: until the new contents are complete on disk
// the old file stays as it was, and a failed write (a full disk, say) leaves nothing behind. A
// link is written through; the file keeps its permissions. Raises Error "Cannot create file"
// or "Cannot write file" with the path and the system's reason.
void ReplaceFile(const QString &path, const QByteArray &bytes);

// Reads a list of addresses: UTF-8 with or without a byte order mark, one entry per line
// (CR, LF or CR LF), surrounding blanks trimmed, blank lines skipped. Raises Error when the
// file cannot be read.
QStringList ReadListFile(const QString &path);

// The same rules applied to bytes already read (standard input, say).
QStringList ParseListText(const QByteArray &bytes);

} // namespace pellucor
