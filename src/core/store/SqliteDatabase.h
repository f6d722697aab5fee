#pragma once

#include "core/store/SqliteStatement.h"
#include "core/store/StoreError.h"

#include <QString>

#include <chrono>
#include <memory>
#include <optional>
#include <variant>

struct sqlite3;

// Owns one SQLite connection (closed on destruction). Used on one thread at a time.
class SqliteDatabase {
public:
    // Opens (creating when missing) the database file at `path`; ":memory:" gives a private
    // in-memory database.
    static std::variant<SqliteDatabase, StoreError> open(const QString &path);
    // How long a statement waits, retrying with growing pauses, while another process holds the file.
    void setBusyTimeout(std::chrono::milliseconds timeout);
    static constexpr std::chrono::milliseconds kBusyTimeout{250};

    SqliteDatabase(SqliteDatabase &&) noexcept = default;
    SqliteDatabase &operator=(SqliteDatabase &&) noexcept = default;

    // Runs SQL without parameters (schema statements, pragmas, transaction control).
    std::optional<StoreError> exec(const QString &sql);
    std::variant<SqliteStatement, StoreError> prepare(const QString &sql);

    qint64 lastInsertRowId() const;
    StoreError lastError(const QString &context) const;
    sqlite3 *handle() const { return m_db.get(); }

private:
    struct Closer {
        void operator()(sqlite3 *db) const;
    };
    explicit SqliteDatabase(sqlite3 *db) : m_db(db) {}
    std::unique_ptr<sqlite3, Closer> m_db;
};
