#pragma once

#include "core/store/AttributeDescription.h"
#include "core/store/BatchDeleteResult.h"
#include "core/store/FetchPredicate.h"
#include "core/store/SortDescriptor.h"
#include "core/store/SqliteDatabase.h"
#include "core/store/StoreError.h"

#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariant>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

class EntityDescription;
class ManagedObject;
class ManagedObjectContext;

// The SQLite file behind the contexts: one table per entity (columns named after the attributes,
// plus the row number "pk"), schema version in PRAGMA user_version. Every value is a bound
// parameter; attribute names in requests are checked against the entity before they reach SQL.
// Used on the thread that opened it.
class PersistentStore {
public:
    static constexpr int kSchemaVersion = 1;
    static inline const QString kInMemoryPath = QStringLiteral(":memory:");
    // How long opening waits for a store file that another process holds.
    static constexpr std::chrono::milliseconds kOpenBusyTimeout{4000};

    struct Row {
        qint64 primaryKey = 0;
        std::vector<QVariant> values;
    };

    // What opening with recovery did. `store` is always set; `problem` tells why the file could not
    // be used, `movedAsidePath` where a damaged file now lies, `inMemoryFallback` that nothing this
    // session will be written to disk.
    struct OpenOutcome {
        std::shared_ptr<PersistentStore> store;
        std::optional<StoreError> problem;
        QString movedAsidePath;
        bool inMemoryFallback = false;
    };

    // Opens or creates the store at `path` (kInMemoryPath for a private in-memory store).
    static std::variant<std::shared_ptr<PersistentStore>, StoreError> open(const QString &path);
    // As open(), but a damaged file is moved aside (never deleted) and a fresh store started; when
    // no file can be used at all, an in-memory store keeps the application going.
    static OpenOutcome openOrRecover(const QString &path);

    // Cheap checks of the file's header (magic text, page count against the file size). Returns
    // why the file is not a usable SQLite database, or nothing.
    static std::optional<StoreError> checkFileHeader(const QString &path);
    static bool isCorruptionCode(int sqliteCode);

    ~PersistentStore();
    PersistentStore(const PersistentStore &) = delete;
    PersistentStore &operator=(const PersistentStore &) = delete;

    const QString &path() const { return m_path; }
    bool isInMemory() const { return m_path == kInMemoryPath; }

    std::variant<std::vector<Row>, StoreError> fetchRows(const EntityDescription &entity,
                                                         const std::vector<FetchPredicate> &predicates,
                                                         const std::vector<SortDescriptor> &sortDescriptors, int limit);
    std::variant<qint64, StoreError> countRows(const EntityDescription &entity,
                                               const std::vector<FetchPredicate> &predicates);
    std::variant<std::optional<Row>, StoreError> fetchRow(const EntityDescription &entity, qint64 primaryKey);
    // Deletes every matching row in one transaction, returning their numbers and, when
    // `returnedKey` names an attribute, its stored values (null values as empty texts).
    std::variant<BatchDeleteResult, StoreError> deleteRows(const EntityDescription &entity,
                                                           const std::vector<FetchPredicate> &predicates,
                                                           const QString &returnedKey);
    // Which of the given values (stored form) some row still holds in the attribute `key`.
    std::variant<QSet<QString>, StoreError> valuesInUse(const EntityDescription &entity, const QString &key,
                                                        const QStringList &values);

    // Writes all changes in one transaction; nothing is written when any step fails. Returns the
    // row numbers of the inserted objects, in order.
    std::variant<std::vector<qint64>, StoreError> commit(const std::vector<ManagedObject *> &inserted,
                                                         const std::vector<ManagedObject *> &updated,
                                                         const std::vector<ManagedObject *> &deleted);

    // Contexts on this store, told about each other's saves.
    void addContext(ManagedObjectContext *context);
    std::vector<ManagedObjectContext *> contexts();

    // The connection itself, for maintenance and for tests that stage rows directly.
    SqliteDatabase &database() { return m_db; }

    // Encoding of attribute values in their columns.
    static void bindValue(SqliteStatement &statement, int index, AttributeType type, const QVariant &value);
    static QVariant readValue(const SqliteStatement &statement, int column, AttributeType type);

private:
    PersistentStore(QString path, SqliteDatabase db);
    std::optional<StoreError> migrateSchema();
    std::variant<SqliteStatement *, StoreError> cachedStatement(const QString &sql);
    StoreError stepError(const SqliteStatement &statement, const QString &context);
    std::optional<StoreError> checkKeys(const EntityDescription &entity, const std::vector<FetchPredicate> &predicates,
                                        const std::vector<SortDescriptor> &sortDescriptors) const;

    QString m_path;
    SqliteDatabase m_db;
    std::map<QString, SqliteStatement> m_statements;
    std::vector<QPointer<ManagedObjectContext>> m_contexts;
    bool m_corruptionReported = false;
};
