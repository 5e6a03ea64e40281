#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

namespace pellucor {

// A small INI file: "[Section]" header lines and "key=value" lines, UTF-8.
//
// Section names and keys compare without regard to ASCII case, and surrounding blanks of a key
// are ignored, so a hand-edited file still works. A value is everything after the first "=",
// kept exactly as stored and read whole whatever its length. Of a key given twice in a section
// the first one counts. Lines the class does not understand are kept as they are.
//
// Each write reads the file, changes or adds its keys and replaces the file in one step (a
// temporary file renamed over the old one, synced to disk first), so a crash never leaves half
// a file and every other line keeps its place. Only a regular file is read or replaced: a
// symbolic link, a pipe or a device at the path reads as unreadable, so it is never written
// through and never replaced.
class IniFile {
public:
    using Values = QList<QPair<QString, QString>>;           // key, value, in writing order
    using EncodedValues = QList<QPair<QString, QByteArray>>; // key, value as UTF-8

    explicit IniFile(QString path);

    const QString &path() const { return m_path; }

    // The keys of one section, lower-cased, with their values. A missing or unreadable file
    // gives none.
    QHash<QString, QString> readSection(const QString &section) const;

    // Sets the given keys of one section in a single replacement of the file; the section and
    // the keys are added at its end when missing. A line break in a value cannot be stored on
    // one line: each CR LF, CR or LF becomes one blank. Raises Error
    // "Unable to write to <path>" when the file cannot be read back or replaced.
    void write(const QString &section, const Values &values) const;
    // The same with values already in UTF-8, so that a value of many megabytes is neither
    // converted nor copied again.
    void write(const QString &section, const EncodedValues &values) const;

private:
    QString m_path;
};

} // namespace pellucor
