/*
 * Keeps a crawl in one SQLite file: creates and opens it, writes batches, reads them back and
 * copies the whole. Opening checks the application id and format number before a crawl is read. A
 * batch goes in as one transaction, and reading takes the same tables back within a read
 * transaction, raising Damaged where values or positions do not fit. The two copying methods build
 * the new file beside its destination, sync it and then rename it into place, so the destination
 * does not pass through a half-written state. SQLite errors leave the store as JournalError.
 */
#include "core/journal/journal_store.h"

#include "core/journal/sqlite_database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QTemporaryFile>
#include <QVariant>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace pellucor {
namespace {

// "PELL": marks a file as one of ours before any table is read.
constexpr qint64 kApplicationId = 0x50454C4C;

// An INTEGER PRIMARY KEY is the row id itself, so a row written at a held position overwrites it,
// and reading by position needs no separate sort. Columns without a type keep a value as it was
// bound, which lets setting.value hold both integers and text.
const char *const kSchema = R"sql(
CREATE TABLE setting(key TEXT PRIMARY KEY, value) WITHOUT ROWID;
CREATE TABLE start_line(position INTEGER PRIMARY KEY, line NOT NULL);
CREATE TABLE url(position INTEGER PRIMARY KEY, address NOT NULL);
CREATE TABLE file(position INTEGER PRIMARY KEY, address NOT NULL, checked INTEGER NOT NULL);
CREATE TABLE fact(address PRIMARY KEY, size INTEGER NOT NULL, type NOT NULL, error NOT NULL)
  WITHOUT ROWID;
)sql";

// These words are stored in the file and matched again in ReadSetup(), so changing one here alone
// makes existing journals fail as damaged.
QString ScopeName(ScopeMode scope) {
    switch (scope) {
    case ScopeMode::SubdomainNameOnly:
        return QStringLiteral("subdomain");
    case ScopeMode::AllDomainNames:
        return QStringLiteral("all");
    case ScopeMode::DomainNameOnly:
        break;
    }
    return QStringLiteral("domain");
}

// ReadSetup() finds a stored state by trying CrawlEnd values through this function. A new state
// therefore needs both a name here and a place in that loop, or journals holding it cannot be
// read.
QString EndName(CrawlEnd end) {
    switch (end) {
    case CrawlEnd::Stopped:
        return QStringLiteral("stopped");
    case CrawlEnd::Finished:
        return QStringLiteral("finished");
    case CrawlEnd::Failed:
        return QStringLiteral("failed");
    case CrawlEnd::Running:
        break;
    }
    return QStringLiteral("running");
}

[[noreturn]] void RaiseDamaged(const QString &path, const QString &what) {
    throw JournalError(JournalError::Kind::Damaged,
                       QStringLiteral("The crawl in \"%1\" is damaged: %2.").arg(path, what));
}

// The rows of the setting table, read back with their checks.
class StoredValues {
public:
    // Reads the table once and keeps both forms of a value, because only the later lookup knows
    // whether the key stands for text or a number.
    StoredValues(SqliteDatabase &db, const QString &path) : m_path(path) {
        SqliteStatement rows(db.handle(), "SELECT key, value FROM setting");
        while (rows.step()) {
            Value value;
            value.text = rows.text(1);
            value.integer = rows.integer(1);
            m_values.insert(rows.text(0), value);
        }
    }
    bool has(const char *key) const { return m_values.contains(QLatin1String(key)); }
    QString text(const char *key) const { return find(key).text; }
    // Out of range means Damaged, not clamped. The bounds also keep the casts to int in
    // ReadSetup() exact, since the callers that cast pass INT_MAX or less as max.
    qint64 integer(const char *key, qint64 min, qint64 max) const {
        const qint64 value = find(key).integer;
        if (value < min || value > max)
            RaiseDamaged(m_path, QStringLiteral("\"%1\" is out of range").arg(QLatin1String(key)));
        return value;
    }
    // Only 0 and 1 pass; a stored 2 raises Damaged instead of counting as true.
    bool flag(const char *key) const { return integer(key, 0, 1) != 0; }

private:
    struct Value {
        QString text;
        qint64 integer = 0;
    };
    // The reference points into m_values, which does not change after the constructor. A missing
    // key raises Damaged, so a setting added to the format must be asked for with has() first if
    // journals without it are still to open.
    const Value &find(const char *key) const {
        const auto found = m_values.constFind(QLatin1String(key));
        if (found == m_values.constEnd())
            RaiseDamaged(m_path, QStringLiteral("\"%1\" is missing").arg(QLatin1String(key)));
        return *found;
    }
    QString m_path;
    QHash<QString, Value> m_values;
};

// Holds one prepared statement for all the settings of a batch, so the SQL is compiled once. The
// key is the table's primary key, so a put replaces the value held.
class SettingWriter {
public:
    explicit SettingWriter(SqliteDatabase &db)
        : m_statement(db.handle(), "INSERT OR REPLACE INTO setting(key, value) VALUES(?, ?)") {}
    void put(const char *key, qint64 value) {
        m_statement.bind(1, QString::fromLatin1(key));
        m_statement.bind(2, value);
        m_statement.run();
    }
    void put(const char *key, const QString &value) {
        m_statement.bind(1, QString::fromLatin1(key));
        m_statement.bind(2, value);
        m_statement.run();
    }

private:
    SqliteStatement m_statement;
};

// SQLite cannot bind a table name, so it is pasted into the SQL and must be a literal from this
// code; the rows are bound. The table must have exactly two columns, position and text.
void WriteRows(SqliteDatabase &db, const char *table, bool replaced, qsizetype from,
               const QStringList &rows) {
    // Runs before the empty check, so that replacing a list with an empty one still clears the
    // table.
    if (replaced)
        db.exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)).toUtf8().constData());
    if (rows.isEmpty())
        return;
    SqliteStatement insert(db.handle(), QStringLiteral("INSERT OR REPLACE INTO %1 VALUES(?, ?)")
                                            .arg(QLatin1String(table))
                                            .toUtf8()
                                            .constData());
    // Three rows from position 40 land at 40, 41 and 42. Rows already there are overwritten, while
    // rows past the last one stay unless replaced was set.
    for (qsizetype i = 0; i < rows.size(); ++i) {
        insert.bind(1, qint64(from + i));
        insert.bind(2, rows.at(i));
        insert.run();
    }
}

// Works for files and, with O_DIRECTORY, for folders. A path that cannot be opened is passed over
// and the result of the sync is not reported, so callers carry on either way.
void Fsync(const QString &path, int flags) {
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

// Sorts SQLite's errors by what the user can do about them. Read-only and cannot-open share one
// kind, while busy and other errors leave the switch for the general message at the end.
JournalError JournalStore::Translate(const SqliteError &e, const QString &path) {
    switch (e.kind()) {
    case SqliteError::Kind::NotADatabase:
        return JournalError(JournalError::Kind::NotAJournal,
                            QStringLiteral("\"%1\" is not a crawl saved by Pellucor.").arg(path));
    case SqliteError::Kind::Corrupt:
        return JournalError(
            JournalError::Kind::Damaged,
            QStringLiteral("The crawl in \"%1\" is damaged (%2).").arg(path, e.message()));
    case SqliteError::Kind::Full:
        return JournalError(JournalError::Kind::Full,
                            QStringLiteral("The disk is full: the crawl journal \"%1\" cannot "
                                           "grow.")
                                .arg(path));
    case SqliteError::Kind::ReadOnly:
    case SqliteError::Kind::CannotOpen:
        return JournalError(
            JournalError::Kind::Unwritable,
            QStringLiteral("The crawl journal \"%1\" cannot be used (%2).").arg(path, e.message()));
    case SqliteError::Kind::Busy:
    case SqliteError::Kind::Other:
        break;
    }
    return JournalError(
        JournalError::Kind::Other,
        QStringLiteral("The crawl journal \"%1\" failed (%2).").arg(path, e.message()));
}

JournalStore::JournalStore(const QString &path, std::unique_ptr<SqliteDatabase> db)
    : m_path(path), m_db(std::move(db)) {}

JournalStore::~JournalStore() = default;

// The side files must go with the journal: SQLite looks for them by name, and a leftover would sit
// beside the next database created at this path. Results are ignored, so a missing file is no
// error.
void JournalStore::Remove(const QString &path) {
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1String(suffix));
}

void JournalStore::useWal() {
    // A full sync at each commit: a power cut must not take more than the last batch with it.
    // The WAL is cut back after each checkpoint, so it never outgrows a few batches.
    m_db->exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; "
               "PRAGMA journal_size_limit=4194304");
}

std::unique_ptr<JournalStore> JournalStore::Create(const QString &path) {
    try {
        Remove(path);
        auto db = std::make_unique<SqliteDatabase>(path, SqliteDatabase::Mode::Create);
        std::unique_ptr<JournalStore> store(new JournalStore(path, std::move(db)));
        // Comes before the transaction because SQLite does not switch to WAL inside one.
        store->useWal();
        // The header numbers and the tables are committed together. A creation cut short before
        // that leaves both numbers at 0 and no tables, the state Open() takes for an empty
        // journal.
        SqliteTransaction transaction(*store->m_db);
        store->m_db->exec(QStringLiteral("PRAGMA application_id=%1; PRAGMA user_version=%2;")
                              .arg(kApplicationId)
                              .arg(kFormat)
                              .toUtf8()
                              .constData());
        store->m_db->exec(kSchema);
        transaction.commit();
        return store;
    } catch (const SqliteError &e) {
        throw Translate(e, path);
    }
}

// Only a writable open recreates an empty file or sets WAL mode. The JournalErrors raised inside
// the try pass through unchanged, since the catch takes SqliteError alone.
std::unique_ptr<JournalStore> JournalStore::Open(const QString &path, bool writable) {
    try {
        auto db = std::make_unique<SqliteDatabase>(path, writable ? SqliteDatabase::Mode::ReadWrite
                                                                  : SqliteDatabase::Mode::ReadOnly);
        const qint64 id = db->pragmaInteger("PRAGMA application_id");
        const qint64 format = db->pragmaInteger("PRAGMA user_version");
        const qint64 tables = db->pragmaInteger("SELECT count(*) FROM sqlite_master");
        // All three must be zero. A database of another program may well have both numbers at 0,
        // but its tables give it away; it then fails the id check below and is refused, not
        // overwritten.
        if (id == 0 && format == 0 && tables == 0) {
            // Cut short before its first commit: nothing of a crawl is in it. Made ours anew.
            if (!writable)
                throw JournalError(JournalError::Kind::NotAJournal,
                                   QStringLiteral("\"%1\" holds no crawl.").arg(path));
            // Closes this connection before Create() deletes the file under it.
            db.reset();
            return Create(path);
        }
        if (id != kApplicationId)
            throw JournalError(
                JournalError::Kind::NotAJournal,
                QStringLiteral("\"%1\" is not a crawl saved by Pellucor.").arg(path));
        // Checked before any setting is read, so a journal of format 2 is reported as newer and
        // not as damaged for keys this code does not know.
        if (format > kFormat)
            throw JournalError(JournalError::Kind::Newer,
                               QStringLiteral("The crawl in \"%1\" was saved by a newer version "
                                              "of Pellucor (journal format %2); this version "
                                              "reads format %3.")
                                   .arg(path)
                                   .arg(format)
                                   .arg(kFormat));
        // The id is ours by now, so a format of 0 or below contradicts what Create() commits.
        if (format < 1)
            RaiseDamaged(path, QStringLiteral("its format number is missing"));
        std::unique_ptr<JournalStore> store(new JournalStore(path, std::move(db)));
        if (writable)
            store->useWal();
        return store;
    } catch (const SqliteError &e) {
        throw Translate(e, path);
    }
}

// The row comes from write() with a setup, so a journal fresh from Create() yields no row and
// gives false.
bool JournalStore::holdsCrawl() {
    try {
        SqliteStatement begun(m_db->handle(), "SELECT value FROM setting WHERE key = 'begun'");
        return begun.step() && begun.integer(0) == 1;
    } catch (const SqliteError &e) {
        throw Translate(e, m_path);
    }
}

namespace {

// The options and the position, with the start lines.
void ReadSetup(SqliteDatabase &db, const QString &path, CrawlOptions &options, CrawlRun &run) {
    const StoredValues values(db, path);
    // A batch without setup stores a position but not this key. Its absence therefore means that
    // no crawl has begun, which is NotAJournal and not Damaged.
    if (!values.has("begun"))
        throw JournalError(JournalError::Kind::NotAJournal,
                           QStringLiteral("\"%1\" holds no crawl.").arg(path));
    options.FileExtensions = values.text("file_extensions");
    options.IgnoreExtensions = values.text("ignore_extensions");
    options.ConnectionTimeout = int(values.integer("connection_timeout", 0, INT_MAX));
    options.ResponseTimeout = int(values.integer("response_timeout", 0, INT_MAX));
    options.Agent = values.text("agent");
    options.Connections = int(values.integer("connections", 1, 64));
    options.MaxPageSize = values.integer("max_page_size", 1, LLONG_MAX);
    options.MinimumSpeed = int(values.integer("minimum_speed", 0, INT_MAX));
    options.MinimumSpeedSeconds = int(values.integer("minimum_speed_seconds", 0, INT_MAX));

    run.begun = values.flag("begun");
    run.recursive = values.flag("recursive");
    run.ignoreUrlsText = values.text("ignore_urls");
    const QString scope = values.text("scope");
    if (scope == QLatin1String("domain"))
        run.scope = ScopeMode::DomainNameOnly;
    else if (scope == QLatin1String("subdomain"))
        run.scope = ScopeMode::SubdomainNameOnly;
    else if (scope == QLatin1String("all"))
        run.scope = ScopeMode::AllDomainNames;
    else
        RaiseDamaged(path, QStringLiteral("the scope \"%1\" is unknown").arg(scope));
    run.fileLimit = values.integer("file_limit", 0, LLONG_MAX);
    // The cursor and startEntries may be -1, unlike the counts around them. Their upper limit
    // depends on the length of the URL List, so CheckPosition() tests it later.
    run.cursor = values.integer("cursor", -1, LLONG_MAX);
    run.filesDone = values.integer("files_done", 0, LLONG_MAX);
    run.offersDone = values.integer("offers_done", 0, LLONG_MAX);
    run.pageCounted = values.flag("page_counted");
    run.startEntries = values.integer("start_entries", -1, LLONG_MAX);
    run.pagesLoaded = values.integer("pages_loaded", 0, LLONG_MAX);
    run.pagesFailed = values.integer("pages_failed", 0, LLONG_MAX);
    run.startPagesFailed = values.integer("start_pages_failed", 0, LLONG_MAX);
    run.limitReached = values.flag("limit_reached");
    const QString status = values.text("status");
    bool known = false;
    // Compares with the names EndName() writes, so the two directions cannot drift apart. A word
    // that matches none leaves known false and raises Damaged.
    for (CrawlEnd end :
         {CrawlEnd::Running, CrawlEnd::Stopped, CrawlEnd::Finished, CrawlEnd::Failed}) {
        if (status == EndName(end)) {
            run.end = end;
            known = true;
        }
    }
    if (!known)
        RaiseDamaged(path, QStringLiteral("the state \"%1\" is unknown").arg(status));
}

// Rows by position: each table runs from 0 without a gap.
template <typename Take>
void ReadRows(SqliteDatabase &db, const QString &path, const char *sql, Take &&take) {
    SqliteStatement rows(db.handle(), sql);
    qint64 expected = 0;
    while (rows.step()) {
        // Relies on sql selecting the position first and ordering by it. Positions 0, 1, 3 raise
        // at the third row, where 2 was expected; a table starting at 1 raises at once.
        if (rows.integer(0) != expected++)
            RaiseDamaged(path, QStringLiteral("a list has a gap"));
        take(rows);
    }
}

// A position equal to the length is valid: with 10 URLs, 10 stands just past the last row and
// passes, as does -1, while 11 raises Damaged.
void CheckPosition(const QString &path, const CrawlRun &run, qsizetype urls) {
    if (run.cursor > urls || run.startEntries > urls)
        RaiseDamaged(path, QStringLiteral("its position lies beyond the URL List"));
}

} // namespace

CrawlOutline JournalStore::outline() {
    try {
        // Holds settings and counts to one moment, so the cursor is checked against the URL count
        // that belongs to it even while another connection writes.
        SqliteTransaction snapshot(*m_db, SqliteTransaction::Kind::Read);
        CrawlOutline outline;
        ReadSetup(*m_db, m_path, outline.options, outline.run);
        ReadRows(*m_db, m_path, "SELECT position, line FROM start_line ORDER BY position",
                 [&](SqliteStatement &row) { outline.run.startLines.append(row.text(1)); });
        // Counting avoids loading the lists, so gaps and duplicates in them go unnoticed here;
        // read() finds those.
        outline.urls = m_db->pragmaInteger("SELECT count(*) FROM url");
        outline.files = m_db->pragmaInteger("SELECT count(*) FROM file");
        CheckPosition(m_path, outline.run, outline.urls);
        return outline;
    } catch (const SqliteError &e) {
        throw Translate(e, m_path);
    }
}

CrawlRecord JournalStore::read() {
    try {
        // One moment of the file, whoever writes it meanwhile.
        SqliteTransaction snapshot(*m_db, SqliteTransaction::Kind::Read);
        CrawlRecord record;
        CrawlRun &run = record.run;
        ReadSetup(*m_db, m_path, record.options, run);
        ReadRows(*m_db, m_path, "SELECT position, line FROM start_line ORDER BY position",
                 [&](SqliteStatement &row) { run.startLines.append(row.text(1)); });
        // The url table has no unique constraint on address, so repeats are looked for here. Five
        // rows with four distinct addresses differ in size and raise Damaged.
        QSet<QString> seen;
        ReadRows(*m_db, m_path, "SELECT position, address FROM url ORDER BY position",
                 [&](SqliteStatement &row) {
                     record.urls.append(row.text(1));
                     seen.insert(record.urls.constLast());
                 });
        if (seen.size() != record.urls.size())
            RaiseDamaged(m_path, QStringLiteral("the URL List holds an entry twice"));
        ReadRows(*m_db, m_path, "SELECT position, address, checked FROM file ORDER BY position",
                 [&](SqliteStatement &row) {
                     // Any stored value other than 0 counts as checked.
                     record.files.append({row.text(1), row.integer(2) != 0});
                 });
        // Facts are keyed by address and have no position, so they need neither an order nor a gap
        // check.
        SqliteStatement facts(m_db->handle(), "SELECT address, size, type, error FROM fact");
        while (facts.step())
            record.facts.insert(facts.text(0), {facts.integer(1), facts.text(2), facts.text(3)});
        CheckPosition(m_path, run, record.urls.size());
        return record;
    } catch (const SqliteError &e) {
        throw Translate(e, m_path);
    }
}

// The position and the rows it refers to go into one commit, so a reader does not see a cursor
// from one batch with the lists of another.
void JournalStore::write(const JournalBatch &batch) {
    try {
        SqliteTransaction transaction(*m_db);
        SettingWriter put(*m_db);
        // Holds the values written when a crawl begins. A batch without setup leaves them as they
        // are and updates only the position, lists and facts below.
        if (batch.setup) {
            const CrawlOptions &options = batch.options;
            put.put("file_extensions", options.FileExtensions);
            put.put("ignore_extensions", options.IgnoreExtensions);
            put.put("connection_timeout", options.ConnectionTimeout);
            put.put("response_timeout", options.ResponseTimeout);
            put.put("agent", options.Agent);
            put.put("connections", options.Connections);
            put.put("max_page_size", options.MaxPageSize);
            put.put("minimum_speed", options.MinimumSpeed);
            put.put("minimum_speed_seconds", options.MinimumSpeedSeconds);
            // The key that marks a crawl as present. It is committed with the options, so a
            // journal that has it has them too.
            put.put("begun", 1);
            put.put("recursive", batch.run.recursive ? 1 : 0);
            put.put("ignore_urls", batch.run.ignoreUrlsText);
            WriteRows(*m_db, "start_line", true, 0, batch.run.startLines);
        }
        const CrawlRun &run = batch.run;
        // The scope and file limit are written with every batch, unlike the other inputs of the
        // run, so a change to them is stored without a new setup.
        put.put("scope", ScopeName(run.scope));
        put.put("file_limit", run.fileLimit);
        put.put("cursor", run.cursor);
        put.put("files_done", run.filesDone);
        put.put("offers_done", run.offersDone);
        put.put("page_counted", run.pageCounted ? 1 : 0);
        put.put("start_entries", run.startEntries);
        put.put("pages_loaded", run.pagesLoaded);
        put.put("pages_failed", run.pagesFailed);
        put.put("start_pages_failed", run.startPagesFailed);
        put.put("limit_reached", run.limitReached ? 1 : 0);
        put.put("status", EndName(run.end));

        WriteRows(*m_db, "url", batch.urlsReplaced, batch.urlsFrom, batch.urls);

        // As in WriteRows(), the delete does not depend on there being rows, so a File List the
        // user emptied ends up empty. The check mark makes a third column, which is why the rows
        // are written out here.
        if (batch.filesReplaced)
            m_db->exec("DELETE FROM file");
        if (!batch.files.isEmpty()) {
            SqliteStatement insert(m_db->handle(), "INSERT OR REPLACE INTO file VALUES(?, ?, ?)");
            for (qsizetype i = 0; i < batch.files.size(); ++i) {
                insert.bind(1, qint64(batch.filesFrom + i));
                insert.bind(2, batch.files.at(i).url);
                insert.bind(3, batch.files.at(i).checked ? 1 : 0);
                insert.run();
            }
        }

        // Clearing comes first, so the facts of this batch survive it. Without the flag they are
        // added to those held, and a fact for a known address replaces the old one.
        if (batch.factsReplaced)
            m_db->exec("DELETE FROM fact");
        if (!batch.facts.isEmpty()) {
            SqliteStatement insert(m_db->handle(),
                                   "INSERT OR REPLACE INTO fact VALUES(?, ?, ?, ?)");
            for (auto fact = batch.facts.cbegin(); fact != batch.facts.cend(); ++fact) {
                insert.bind(1, fact.key());
                insert.bind(2, fact->size);
                insert.bind(3, fact->type);
                insert.bind(4, fact->error);
                insert.run();
            }
        }
        transaction.commit();
    } catch (const SqliteError &e) {
        throw Translate(e, m_path);
    }
}

void JournalStore::SaveCopy(const QString &journalPath, const QString &target) {
    const QFileInfo info(target);
    // Placed in the target's own folder because rename() cannot cross file systems. For a target
    // named "a.db" the name starts with ".a.db." and Qt replaces the Xs.
    QTemporaryFile part(info.absolutePath() + QLatin1Char('/') + QLatin1Char('.') +
                        info.fileName() + QStringLiteral(".XXXXXX"));
    // Until the rename succeeds, leaving this method by an exception deletes the partial copy.
    part.setAutoRemove(true);
    if (!part.open())
        throw JournalError(
            JournalError::Kind::Unwritable,
            QStringLiteral("Cannot save the crawl as \"%1\": %2").arg(target, part.errorString()));
    part.close();
    const QString partPath = part.fileName();
    try {
        {
            // The inner block ends both connections before the file is synced and renamed.
            SqliteDatabase source(journalPath, SqliteDatabase::Mode::ReadOnly);
            SqliteDatabase copy(partPath, SqliteDatabase::Mode::ReadWrite);
            copy.copyFrom(source);
            // One file that can be mailed or moved: no WAL beside it.
            copy.exec("PRAGMA journal_mode=DELETE");
        }
        // Synced before the rename; otherwise a power cut could leave the target's name on a file
        // whose contents had not reached the disk.
        Fsync(partPath, O_RDONLY);
    } catch (const SqliteError &e) {
        // Only the kind is taken from Translate(). Its wording speaks of a crawl journal, while
        // the user asked to save a copy.
        throw JournalError(
            Translate(e, target).kind(),
            QStringLiteral("Cannot save the crawl as \"%1\": %2").arg(target, e.message()));
    }
    // Replaces an existing target in one step, so another program opening it finds either the old
    // file or the whole new one.
    if (std::rename(QFile::encodeName(partPath).constData(),
                    QFile::encodeName(target).constData()) != 0)
        throw JournalError(JournalError::Kind::Unwritable,
                           QStringLiteral("Cannot save the crawl as \"%1\": %2")
                               .arg(target, QString::fromLocal8Bit(strerror(errno))));
    // The copy now lives under the target's name, so the temporary object has nothing left to
    // delete.
    part.setAutoRemove(false);
    // The new name is an entry in the folder, which needs its own sync to outlast a power cut.
    Fsync(info.absolutePath(), O_RDONLY | O_DIRECTORY);
}

CrawlRecord JournalStore::Adopt(const QString &source, const QString &journalPath) {
    CrawlRecord record;
    {
        // Opened read-only, so an empty source is refused by Open() and not turned into a new
        // journal. The block closes it before the copy begins.
        std::unique_ptr<JournalStore> opened = Open(source, false);
        if (!opened->holdsCrawl())
            throw JournalError(JournalError::Kind::NotAJournal,
                               QStringLiteral("\"%1\" holds no crawl.").arg(source));
        record = opened->read(); // every row checked before anything is replaced
    }
    // Copied beside the journal first: the journal there is replaced only by a whole copy.
    const QString part = journalPath + QStringLiteral(".part");
    // The name is fixed, so an interrupted attempt may have left a file there, perhaps with side
    // files.
    Remove(part);
    try {
        {
            SqliteDatabase from(source, SqliteDatabase::Mode::ReadOnly);
            SqliteDatabase to(part, SqliteDatabase::Mode::Create);
            to.copyFrom(from);
            // Leaves the copy without a WAL, because the rename below moves just this one file.
            to.exec("PRAGMA journal_mode=DELETE");
        }
        Fsync(part, O_RDONLY);
    } catch (const SqliteError &e) {
        // Nothing deletes this file automatically, unlike the temporary file in SaveCopy(), so
        // both failure paths remove it themselves.
        Remove(part);
        throw Translate(e, journalPath);
    }
    // The old journal's side files go before the rename, or its WAL would lie beside the new
    // database under a matching name. The main file stays until the rename replaces it.
    for (const char *suffix : {"-wal", "-shm", "-journal"})
        QFile::remove(journalPath + QLatin1String(suffix));
    if (std::rename(QFile::encodeName(part).constData(),
                    QFile::encodeName(journalPath).constData()) != 0) {
        // Read before Remove(), whose file operations may change errno.
        const QString why = QString::fromLocal8Bit(strerror(errno));
        Remove(part);
        throw JournalError(
            JournalError::Kind::Unwritable,
            QStringLiteral("The crawl journal \"%1\" cannot be used (%2).").arg(journalPath, why));
    }
    // What was read during the check is returned, so the caller need not open the new journal to
    // show the crawl.
    return record;
}

} // namespace pellucor
