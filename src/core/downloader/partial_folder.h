#pragma once

#include <QByteArray>
#include <QString>

#include <ctime>
#include <optional>

namespace pellucor {

// What a cut-off transfer needs to ask for the rest of its file: the address and what the
// server said identifies the file's content.
struct PartialRecord {
    QString url;
    QByteArray etag;         // a strong ETag, quotes included; empty when none
    QByteArray lastModified; // empty when none
    qint64 length = -1;      // the whole file's length, -1 when not known

    bool resumable() const {
        return !url.isEmpty() && (!etag.isEmpty() || !lastModified.isEmpty());
    }
    // True when size bytes of the file are there and the rest is still to come.
    bool canContinue(qint64 size) const { return size > 0 && (length < 0 || size < length); }
    QByteArray encode() const;
    // nullopt for anything but what encode() makes.
    static std::optional<PartialRecord> decode(const QByteArray &text);
};

// The program's own hidden folder inside a download folder, ".pellucor-partial". Files arrive
// in it before they get their names, and a transfer that was cut off leaves there what it got,
// with a record to ask for the rest. Saved files live beside it, never in it, so nothing taken
// out of it was ever reported saved; and a saved file never takes its name, as the folder
// stands while a run commits.
//
// Names in it: for each address a slot, KEY.part (the data) and KEY.meta (its record), KEY
// being 32 hex digits of the address's SHA-256; a transfer that finds the slot taken by another
// download uses KEY-RANDOM.part, which is never resumed. A file in use is locked (flock).
class PartialFolder {
public:
    // Opens the folder inside downloadFolder, making it when missing. When that fails, or when
    // what has the name is anything but a folder of this user's (a link, a file, a folder of
    // another user's than the download folder's own), fd() is -1 and errorText() says why:
    // nothing is ever written through such an entry.
    explicit PartialFolder(QString downloadFolder);
    ~PartialFolder();
    PartialFolder(const PartialFolder &) = delete;
    PartialFolder &operator=(const PartialFolder &) = delete;

    static QString name(); // ".pellucor-partial"
    static QString slotKey(const QString &url);

    const QString &downloadFolder() const { return m_downloadFolder; }
    QString path() const;
    int fd() const { return m_fd; } // every file inside is reached through this
    const QString &errorText() const { return m_error; }

    // Reads the record of slot key; nullopt when there is none fit to resume from.
    std::optional<PartialRecord> readRecord(const QString &key) const;
    // Replaces the record of slot key; false when it could not be written.
    bool writeRecord(const QString &key, const PartialRecord &record) const;
    void removeRecord(const QString &key) const;

    // Removes what dead runs left that can never be resumed: our files, changed before
    // runStart and locked by no live download, that have no record fit to resume them, and
    // records without their data. Resumable remains and everything else stay. Returns how many
    // files went.
    int removeStale(const timespec &runStart) const;

    // Removes the folder itself when nothing is left in it.
    void removeIfEmpty() const;

private:
    QString m_downloadFolder;
    QString m_error;
    int m_fd = -1;
};

} // namespace pellucor
