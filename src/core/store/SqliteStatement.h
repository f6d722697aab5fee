#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

struct sqlite3;
struct sqlite3_stmt;

// Owns one prepared statement (finalised on destruction). Values are always bound, never spliced
// into the SQL text. Indices of bind() start at 1, of the column readers at 0.
class SqliteStatement {
public:
    enum class StepResult { row, done, error };

    SqliteStatement() = default;
    SqliteStatement(sqlite3 *db, sqlite3_stmt *stmt);

    bool isValid() const { return m_stmt != nullptr; }

    void bindNull(int index);
    void bindInt64(int index, qint64 value);
    void bindDouble(int index, double value);
    void bindText(int index, const QString &value);

    StepResult step();
    // Ready for another run with new bindings.
    void reset();

    bool isNull(int column) const;
    qint64 int64(int column) const;
    double real(int column) const;
    QString text(int column) const;

    // The SQLite result code and message of the last failed step (or the connection's last error).
    int errorCode() const;
    QString errorMessage() const;

private:
    struct Finalizer {
        void operator()(sqlite3_stmt *stmt) const;
    };
    sqlite3 *m_db = nullptr;
    std::unique_ptr<sqlite3_stmt, Finalizer> m_stmt;
    int m_lastResult = 0;
};
