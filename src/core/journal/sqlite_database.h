#pragma once

#include "core/error.h"

#include <QByteArray>
#include <QString>

struct sqlite3;
struct sqlite3_stmt;

namespace pellucor {

// A failed SQLite call. kind tells what the caller can say about the file without reading
// message texts: it is not a database, it is damaged, the disk is full, it cannot be written.
class SqliteError : public Error {
public:
    enum class Kind { Other, NotADatabase, Corrupt, Full, ReadOnly, CannotOpen, Busy };
    SqliteError(Kind kind, const QString &message) : Error(message), m_kind(kind) {}
    Kind kind() const noexcept { return m_kind; }

private:
    Kind m_kind;
};

// One prepared statement. Parameters are numbered from 1, columns from 0.
class SqliteStatement {
public:
    SqliteStatement(sqlite3 *db, const char *sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;

    void bind(int index, qint64 value);
    // Text is stored as UTF-8 where that gives it back unchanged; text holding a lone surrogate
    // (which UTF-8 cannot carry) is stored as its UTF-16 bytes in a blob, so every text comes
    // back exactly as it was.
    void bind(int index, const QString &value);
    void bindNull(int index);
    // True while a row is at hand; false when the statement is done.
    bool step();
    // Runs a statement that returns no rows, then makes it ready for the next bindings.
    void run();
    void reset();

    qint64 integer(int column) const;
    QString text(int column) const;
    bool isNull(int column) const;

private:
    sqlite3 *m_db;
    sqlite3_stmt *m_statement = nullptr;
};

// A connection to one database file.
class SqliteDatabase {
public:
    enum class Mode { ReadOnly, ReadWrite, Create };
    SqliteDatabase(const QString &path, Mode mode);
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase &) = delete;
    SqliteDatabase &operator=(const SqliteDatabase &) = delete;

    void exec(const char *sql);
    qint64 pragmaInteger(const char *pragma);
    sqlite3 *handle() const { return m_db; }
    const QString &path() const { return m_path; }

    // Copies the whole database from source into this one, replacing what it held, as one
    // consistent snapshot of source even while another connection writes to it.
    void copyFrom(SqliteDatabase &source);

    // Raises the error of the last call on db, with what the caller was doing.
    [[noreturn]] static void Raise(sqlite3 *db, int code, const QString &doing);

private:
    sqlite3 *m_db = nullptr;
    QString m_path;
};

// A transaction that rolls back unless committed.
class SqliteTransaction {
public:
    enum class Kind { Write, Read };
    explicit SqliteTransaction(SqliteDatabase &db, Kind kind = Kind::Write);
    ~SqliteTransaction();
    SqliteTransaction(const SqliteTransaction &) = delete;
    SqliteTransaction &operator=(const SqliteTransaction &) = delete;
    void commit();

private:
    SqliteDatabase &m_db;
    bool m_open = true;
};

} // namespace pellucor
