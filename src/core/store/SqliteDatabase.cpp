/*
 * Wraps the SQLite C calls for one connection: opening with a short busy timeout, running
 * parameterless SQL, preparing statements, and turning result codes into StoreError values. Each
 * error carries the SQLite code and a message, taken from the connection or, when there is none,
 * from sqlite3_errstr.
 */
#include "core/store/SqliteDatabase.h"

#include <sqlite3.h>

void SqliteDatabase::Closer::operator()(sqlite3 *db) const
{
    sqlite3_close_v2(db);
}

std::variant<SqliteDatabase, StoreError> SqliteDatabase::open(const QString &path)
{
    sqlite3 *raw = nullptr;
    const QByteArray name = path.toUtf8();
    const int rc = sqlite3_open_v2(name.constData(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // sqlite3_open_v2 usually hands back a handle even when it fails, and that handle must still
    // be closed. Wrapping it first lets Closer close it on every return path, and sqlite3_close_v2
    // accepts null.
    SqliteDatabase db(raw); // owns the handle even when opening failed
    if (rc != SQLITE_OK) {
        StoreError error{rc, raw ? QString::fromUtf8(sqlite3_errmsg(raw)) : QString::fromUtf8(sqlite3_errstr(rc)), {}};
        return error;
    }
    // With extended codes off, callers only ever see primary result codes.
    sqlite3_extended_result_codes(raw, 0);
    // Only another process (a second copy, a database tool) ever holds the file; wait briefly.
    db.setBusyTimeout(kBusyTimeout);
    return db;
}

void SqliteDatabase::setBusyTimeout(std::chrono::milliseconds timeout)
{
    sqlite3_busy_timeout(m_db.get(), int(timeout.count()));
}

std::optional<StoreError> SqliteDatabase::exec(const QString &sql)
{
    char *message = nullptr;
    // sqlite3_exec can run several semicolon-separated statements. Its message buffer is allocated
    // by SQLite and must be released with sqlite3_free, which ignores null.
    const int rc = sqlite3_exec(m_db.get(), sql.toUtf8().constData(), nullptr, nullptr, &message);
    if (rc == SQLITE_OK)
        return std::nullopt;
    StoreError error{rc, message ? QString::fromUtf8(message) : QString::fromUtf8(sqlite3_errstr(rc)), {}};
    sqlite3_free(message);
    return error;
}

std::variant<SqliteStatement, StoreError> SqliteDatabase::prepare(const QString &sql)
{
    sqlite3_stmt *stmt = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    // Only the first statement in the text is compiled. The persistent flag suits statements that
    // are kept and reused.
    const int rc =
        sqlite3_prepare_v3(m_db.get(), utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    // On failure stmt is null, so the wrapper finalises nothing when it is dropped.
    SqliteStatement statement(m_db.get(), stmt);
    if (rc != SQLITE_OK)
        return lastError(QStringLiteral("prepare"));
    return statement;
}

qint64 SqliteDatabase::lastInsertRowId() const
{
    return sqlite3_last_insert_rowid(m_db.get());
}

StoreError SqliteDatabase::lastError(const QString &context) const
{
    const int rc = sqlite3_errcode(m_db.get());
    return StoreError{rc, context + QStringLiteral(": ") + QString::fromUtf8(sqlite3_errmsg(m_db.get())), {}};
}
