#include "core/journal/sqlite_database.h"

#include <sqlite3.h>

namespace pellucor {
namespace {

SqliteError::Kind KindOf(int code) {
    switch (code & 0xff) {
    case SQLITE_NOTADB:
        return SqliteError::Kind::NotADatabase;
    case SQLITE_CORRUPT:
        return SqliteError::Kind::Corrupt;
    case SQLITE_FULL:
        return SqliteError::Kind::Full;
    case SQLITE_READONLY:
    case SQLITE_PERM:
        return SqliteError::Kind::ReadOnly;
    case SQLITE_CANTOPEN:
        return SqliteError::Kind::CannotOpen;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return SqliteError::Kind::Busy;
    default:
        return SqliteError::Kind::Other;
    }
}

} // namespace

void SqliteDatabase::Raise(sqlite3 *db, int code, const QString &doing) {
    const QString detail =
        db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(code));
    throw SqliteError(KindOf(code), QStringLiteral("%1: %2").arg(doing, detail));
}

SqliteStatement::SqliteStatement(sqlite3 *db, const char *sql) : m_db(db) {
    const int code = sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr);
    if (code != SQLITE_OK)
        SqliteDatabase::Raise(db, code, QStringLiteral("Cannot read the journal"));
}

SqliteStatement::~SqliteStatement() {
    sqlite3_finalize(m_statement);
}

void SqliteStatement::bind(int index, qint64 value) {
    sqlite3_bind_int64(m_statement, index, value);
}

void SqliteStatement::bind(int index, const QString &value) {
    if (value.isValidUtf16()) {
        const QByteArray utf8 = value.toUtf8();
        sqlite3_bind_text(m_statement, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    } else {
        sqlite3_bind_blob(m_statement, index, value.utf16(),
                          int(value.size() * qsizetype(sizeof(char16_t))), SQLITE_TRANSIENT);
    }
}

void SqliteStatement::bindNull(int index) {
    sqlite3_bind_null(m_statement, index);
}

bool SqliteStatement::step() {
    const int code = sqlite3_step(m_statement);
    if (code == SQLITE_ROW)
        return true;
    if (code == SQLITE_DONE)
        return false;
    SqliteDatabase::Raise(m_db, code, QStringLiteral("The journal failed"));
}

void SqliteStatement::run() {
    while (step()) {
    }
    reset();
}

void SqliteStatement::reset() {
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
}

qint64 SqliteStatement::integer(int column) const {
    return sqlite3_column_int64(m_statement, column);
}

QString SqliteStatement::text(int column) const {
    if (sqlite3_column_type(m_statement, column) == SQLITE_BLOB) {
        const void *bytes = sqlite3_column_blob(m_statement, column);
        const int size = sqlite3_column_bytes(m_statement, column);
        return QString(reinterpret_cast<const QChar *>(bytes), size / qsizetype(sizeof(char16_t)));
    }
    const auto *utf8 = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
    return QString::fromUtf8(utf8, sqlite3_column_bytes(m_statement, column));
}

bool SqliteStatement::isNull(int column) const {
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

SqliteDatabase::SqliteDatabase(const QString &path, Mode mode) : m_path(path) {
    int flags = SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW;
    switch (mode) {
    case Mode::ReadOnly:
        flags |= SQLITE_OPEN_READONLY;
        break;
    case Mode::ReadWrite:
        flags |= SQLITE_OPEN_READWRITE;
        break;
    case Mode::Create:
        flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
        break;
    }
    const QByteArray name = path.toUtf8();
    const int code = sqlite3_open_v2(name.constData(), &m_db, flags, nullptr);
    if (code != SQLITE_OK) {
        const QString detail = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db))
                                    : QString::fromUtf8(sqlite3_errstr(code));
        sqlite3_close(m_db);
        m_db = nullptr;
        throw SqliteError(KindOf(code), QStringLiteral("Cannot open \"%1\": %2").arg(path, detail));
    }
    sqlite3_extended_result_codes(m_db, 1);
    // Another connection (a copy being saved) may hold the file for a moment.
    sqlite3_busy_timeout(m_db, 5000);
}

SqliteDatabase::~SqliteDatabase() {
    sqlite3_close_v2(m_db);
}

void SqliteDatabase::exec(const char *sql) {
    char *message = nullptr;
    const int code = sqlite3_exec(m_db, sql, nullptr, nullptr, &message);
    sqlite3_free(message);
    if (code != SQLITE_OK)
        Raise(m_db, code, QStringLiteral("The journal \"%1\" failed").arg(m_path));
}

qint64 SqliteDatabase::pragmaInteger(const char *pragma) {
    SqliteStatement statement(m_db, pragma);
    return statement.step() ? statement.integer(0) : 0;
}

void SqliteDatabase::copyFrom(SqliteDatabase &source) {
    sqlite3_backup *backup = sqlite3_backup_init(m_db, "main", source.m_db, "main");
    if (!backup)
        Raise(m_db, sqlite3_errcode(m_db), QStringLiteral("Cannot copy the crawl"));
    // All pages in one step: the copy is one read transaction on the source, so a writer
    // working on it meanwhile cannot leave the copy half old, half new.
    const int code = sqlite3_backup_step(backup, -1);
    sqlite3_backup_finish(backup);
    if (code != SQLITE_DONE)
        Raise(nullptr, code, QStringLiteral("Cannot copy the crawl"));
}

SqliteTransaction::SqliteTransaction(SqliteDatabase &db, Kind kind) : m_db(db) {
    m_db.exec(kind == Kind::Write ? "BEGIN IMMEDIATE" : "BEGIN");
}

SqliteTransaction::~SqliteTransaction() {
    if (m_open)
        sqlite3_exec(m_db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void SqliteTransaction::commit() {
    m_db.exec("COMMIT");
    m_open = false;
}

} // namespace pellucor
