#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace pellucor {

// The exported list format: UTF-8 with a byte order mark, one entry per line, CR LF after
// every line (the last included).
QByteArray EncodeListFile(const QStringList &lines);

// A file the user named for a list, written piece by piece and finished by commit(). What is
// at the path decides how:
// - nothing, or a regular file (or a symbolic link to one): the file is replaced as a whole.
//   The bytes go to a new file beside it, which commit() syncs to disk and renames over it;
//   until then the old file stays as it was, and a failure leaves nothing behind. A link is
//   written through (the link stays, its target changes); the file keeps its permissions.
// - the program's own standard output or error, by whatever name (/dev/stdout, say, when the
//   shell sent it to a file): written through that stream as the shell opened it, so ">>"
//   still appends.
// - anything else that exists (a named pipe, a device such as /dev/null, a process
//   substitution): opened and written in place, as shell redirection does. It is never
//   removed or replaced.
// - a folder: an error.
// Errors are raised as Error "Cannot create file" or "Cannot write file" with the path and the
// system's reason.
class ListFileWriter {
public:
    // Opens the target (a named pipe waits for its reader here, as in the shell).
    explicit ListFileWriter(const QString &path);
    // Without a commit, a new file is removed and the old one left as it was.
    ~ListFileWriter();
    ListFileWriter(const ListFileWriter &) = delete;
    ListFileWriter &operator=(const ListFileWriter &) = delete;

    // Nothing is written after the first failure; commit() reports it.
    void write(const QByteArray &bytes);

    // Puts the file in place, or closes what was written in place. Raises Error when a write,
    // the sync, the close or the rename failed.
    void commit();

private:
    QString m_path;
    QByteArray m_temporary; // the new file beside the target; empty when written in place
    QByteArray m_target;    // the file the new one replaces
    int m_fd = -1;
    int m_error = 0; // the first failure's errno
};

// Raises Error, as ListFileWriter would, when path cannot be written, without changing
// anything there: a pipe or device is not opened, only its permission asked.
void CheckListFileWritable(const QString &path);

// Writes lines to path in the list format, by the rules of ListFileWriter.
void WriteListFile(const QString &path, const QStringList &lines);

// Writes bytes to path by the rules of ListFileWriter in one step.
void ReplaceFile(const QString &path, const QByteArray &bytes);

// Reads a list of addresses: UTF-8 with or without a byte order mark, one entry per line
// (CR, LF or CR LF), surrounding blanks trimmed, blank lines skipped. Raises Error when the
// file cannot be read.
QStringList ReadListFile(const QString &path);

// The same rules applied to bytes already read (standard input, say).
QStringList ParseListText(const QByteArray &bytes);

} // namespace pellucor
