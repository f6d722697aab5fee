/*
 * Wraps one prepared statement. It has binders, a step that maps SQLite results to row, done or
 * error, column readers, and error reporting that prefers the failing step's own code. The raw
 * connection pointer is kept only for error lookups and is not owned.
 */
#include "core/store/SqliteStatement.h"

#include <sqlite3.h>

void SqliteStatement::Finalizer::operator()(sqlite3_stmt *stmt) const
{
    sqlite3_finalize(stmt);
}

SqliteStatement::SqliteStatement(sqlite3 *db, sqlite3_stmt *stmt) : m_db(db), m_stmt(stmt) {}

void SqliteStatement::bindNull(int index)
{
    sqlite3_bind_null(m_stmt.get(), index);
}

void SqliteStatement::bindInt64(int index, qint64 value)
{
    sqlite3_bind_int64(m_stmt.get(), index, value);
}

void SqliteStatement::bindDouble(int index, double value)
{
    sqlite3_bind_double(m_stmt.get(), index, value);
}

void SqliteStatement::bindText(int index, const QString &value)
{
    const QByteArray utf8 = value.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes now, because utf8 is freed when this method
    // returns.
    sqlite3_bind_text(m_stmt.get(), index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

SqliteStatement::StepResult SqliteStatement::step()
{
    // The raw code is kept so errorCode() can report this step's failure even after later calls
    // change the connection's last error.
    m_lastResult = sqlite3_step(m_stmt.get());
    if (m_lastResult == SQLITE_ROW)
        return StepResult::row;
    if (m_lastResult == SQLITE_DONE)
        return StepResult::done;
    return StepResult::error;
}

void SqliteStatement::reset()
{
    sqlite3_reset(m_stmt.get());
    sqlite3_clear_bindings(m_stmt.get());
    // Clearing the stored code makes errorCode() fall back to the connection's code until the next
    // step.
    m_lastResult = 0;
}

bool SqliteStatement::isNull(int column) const
{
    return sqlite3_column_type(m_stmt.get(), column) == SQLITE_NULL;
}

qint64 SqliteStatement::int64(int column) const
{
    return sqlite3_column_int64(m_stmt.get(), column);
}

double SqliteStatement::real(int column) const
{
    return sqlite3_column_double(m_stmt.get(), column);
}

QString SqliteStatement::text(int column) const
{
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt.get(), column));
    // The byte count is read after the text call, so it measures the UTF-8 form that call
    // produced. A NULL column gives a null pointer and so an empty QString.
    const int size = sqlite3_column_bytes(m_stmt.get(), column);
    return data ? QString::fromUtf8(data, size) : QString();
}

int SqliteStatement::errorCode() const
{
    if (m_lastResult != 0 && m_lastResult != SQLITE_ROW && m_lastResult != SQLITE_DONE)
        return m_lastResult;
    // With no connection, as in a default-constructed statement, SQLITE_MISUSE is reported.
    return m_db ? sqlite3_errcode(m_db) : SQLITE_MISUSE;
}

QString SqliteStatement::errorMessage() const
{
    return m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("no database");
}
