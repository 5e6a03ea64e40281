#pragma once

#include "core/error.h"
#include "core/journal/journal_batch.h"

#include <memory>

namespace pellucor {

class SqliteDatabase;
class SqliteError;

// Why a journal could not be read or written, in words the user can act on.
class JournalError : public Error {
public:
    enum class Kind {
        NotAJournal, // another kind of file, or none of ours
        Damaged,     // cut short or corrupted
        Newer,       // written by a later version of the program
        Full,        // the disk has no room
        Unwritable,  // read-only file or folder, no permission
        Other,
    };
    JournalError(Kind kind, const QString &message) : Error(message), m_kind(kind) {}
    Kind kind() const noexcept { return m_kind; }

private:
    Kind m_kind;
};

// A crawl journal: one SQLite file holding a crawl's options, its URL List and File List (with
// check marks and what Check Sizes learnt) and where the crawl stands. Written in WAL mode
// with a full sync at every commit, so a kill or a power cut leaves the last committed batch.
// The file names its format in its header (application id and a format number) from the
// first release on, so a foreign file or one from a later version is told apart, never
// overwritten.
class JournalStore {
public:
    static constexpr int kFormat = 1; // the format this version writes and reads

    ~JournalStore();

    // A new journal at path that holds no crawl yet, replacing the file there (and its WAL).
    static std::unique_ptr<JournalStore> Create(const QString &path);
    // The journal at path. An empty file (a creation cut short) holds no crawl. Raises
    // JournalError when the file is not a journal this version reads.
    static std::unique_ptr<JournalStore> Open(const QString &path, bool writable);

    const QString &path() const { return m_path; }
    // A crawl has begun in it: its options are there.
    bool holdsCrawl();
    // Everything it holds; raises JournalError (Damaged) when the rows do not hang together.
    CrawlRecord read();
    // Its options and position and the lengths of its lists, without reading them.
    CrawlOutline outline();
    // One transaction.
    void write(const JournalBatch &batch);

    // Copies the journal at journalPath to target as a single self-contained file, one
    // consistent moment of it even while another connection writes; target is replaced only
    // once the copy is complete and on disk.
    static void SaveCopy(const QString &journalPath, const QString &target);
    // Checks the journal at source and puts a copy of it at journalPath, replacing the
    // journal there. Returns what it holds.
    static CrawlRecord Adopt(const QString &source, const QString &journalPath);

    // Removes the journal at path with its WAL and shared-memory files.
    static void Remove(const QString &path);

    // The error e, raised by an operation on the journal at path, as the user should read it.
    static JournalError Translate(const SqliteError &e, const QString &path);

private:
    JournalStore(const QString &path, std::unique_ptr<SqliteDatabase> db);
    void useWal();

    QString m_path;
    std::unique_ptr<SqliteDatabase> m_db;
};

} // namespace pellucor
