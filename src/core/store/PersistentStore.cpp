/*
 * Keeps the SQLite file behind the object store: it opens and checks the file, builds tables from
 * StoreModel's entity descriptions, and runs the reads, counts, batch deletes and transactional
 * commits that contexts ask for. open() checks the header, opens, reads the schema, runs a full
 * check only when an earlier run left a marker, then migrates. openOrRecover() turns a corruption
 * error into a moved-aside file and a fresh store, and any other failure into an in-memory store.
 * SQL text is built from entity and attribute names while values go in as bound parameters, and
 * prepared statements are kept per SQL text for the store's lifetime. A corruption error met by a
 * later query writes the marker that the next open() reads.
 */
#include "core/store/PersistentStore.h"

#include "core/store/AttributeValues.h"
#include "core/store/EntityDescription.h"
#include "core/store/ManagedObject.h"
#include "core/store/ManagedObjectContext.h"
#include "core/store/StoreModel.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QUuid>

#include <sqlite3.h>
#include <sys/stat.h>

namespace {

QString quoted(const QString &identifier)
{
    // Identifiers come from the fixed entity descriptions only; quoting keeps words like "order" usable.
    return QLatin1Char('"') + identifier + QLatin1Char('"');
}

// Numeric and boolean columns are NOT NULL with the attribute's default written into the schema,
// e.g. a boolean defaulting to true becomes "INTEGER NOT NULL DEFAULT 1". Dates are integers;
// identifiers, text and URLs are TEXT; a value outside the enum also falls back to TEXT.
QString columnType(const AttributeDescription &attribute)
{
    switch (attribute.type) {
    case AttributeType::int16:
    case AttributeType::boolean:
        return QStringLiteral("INTEGER NOT NULL DEFAULT %1").arg(attribute.defaultValue.toInt());
    case AttributeType::date:
        return QStringLiteral("INTEGER");
    case AttributeType::uuid:
    case AttributeType::text:
    case AttributeType::url:
        return QStringLiteral("TEXT");
    }
    return QStringLiteral("TEXT");
}

// Column list shared by fetchRows and fetchRow: "pk" first, then every attribute in entity order,
// so result column i + 1 holds attribute i, as the readValue calls expect.
QString selectList(const EntityDescription &entity)
{
    QStringList columns{QStringLiteral("pk")};
    for (const auto &attribute : entity.attributes())
        columns << quoted(attribute.name);
    return columns.join(QStringLiteral(", "));
}

// Every operator but the two null tests ends in one placeholder, which is what takesValue reports
// and bindPredicates relies on.
QString comparison(FetchPredicate::Operator op)
{
    switch (op) {
    case FetchPredicate::Operator::equal:
        return QStringLiteral(" = ?");
    case FetchPredicate::Operator::notEqual:
        return QStringLiteral(" != ?");
    case FetchPredicate::Operator::less:
        return QStringLiteral(" < ?");
    case FetchPredicate::Operator::lessOrEqual:
        return QStringLiteral(" <= ?");
    case FetchPredicate::Operator::greater:
        return QStringLiteral(" > ?");
    case FetchPredicate::Operator::greaterOrEqual:
        return QStringLiteral(" >= ?");
    case FetchPredicate::Operator::isNull:
        return QStringLiteral(" IS NULL");
    case FetchPredicate::Operator::isNotNull:
        return QStringLiteral(" IS NOT NULL");
    }
    return QStringLiteral(" = ?");
}

bool takesValue(FetchPredicate::Operator op)
{
    return op != FetchPredicate::Operator::isNull && op != FetchPredicate::Operator::isNotNull;
}

// Terms are joined with AND in predicate order. Keys are resolved with indexOf without a check, so
// callers run checkKeys first, as fetchRows, countRows and deleteRows do. Empty predicates give an
// empty string and no WHERE.
QString whereClause(const EntityDescription &entity, const std::vector<FetchPredicate> &predicates)
{
    if (predicates.empty())
        return {};
    QStringList terms;
    for (const auto &predicate : predicates)
        terms << quoted(entity.attribute(entity.indexOf(predicate.key)).name) + comparison(predicate.op);
    return QStringLiteral(" WHERE ") + terms.join(QStringLiteral(" AND "));
}

// Binds values to placeholders from 1 upwards in the order whereClause wrote them, skipping IS
// NULL and IS NOT NULL, and returns the next free index. Example: a = x, b IS NULL, c > y binds x
// to 1 and y to 2 and returns 3, which fetchRows uses for LIMIT.
int bindPredicates(SqliteStatement &statement, const EntityDescription &entity,
                   const std::vector<FetchPredicate> &predicates)
{
    int index = 1;
    for (const auto &predicate : predicates) {
        if (!takesValue(predicate.op))
            continue;
        PersistentStore::bindValue(statement, index++, entity.attribute(entity.indexOf(predicate.key)).type,
                                   predicate.value);
    }
    return index;
}

// Reads four bytes at offset as one big-endian unsigned number, the byte order of the SQLite
// header; bytes 00 00 01 00 give 256.
quint32 bigEndian32(const QByteArray &bytes, int offset)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData()) + offset;
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

// The file's siblings that SQLite keeps beside it.
const QStringList &sidecarSuffixes()
{
    static const QStringList suffixes{QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")};
    return suffixes;
}

// Marker file beside the store whose presence makes the next open() run quick_check. stepError
// writes it; a clean check or moveAside removes it.
QString needsCheckMarker(const QString &path)
{
    return path + QStringLiteral(".needs-check");
}

// Moves the store file (and its sidecars) to "<name>.corrupt-<time>"; returns the new path.
std::optional<QString> moveAside(const QString &path)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = path + QStringLiteral(".corrupt-") + stamp;
    // The stamp has second resolution, so a second move within the same second takes the suffix
    // -1, then -2 and so on until the name is free.
    for (int n = 1; QFileInfo::exists(target); ++n)
        target = path + QStringLiteral(".corrupt-") + stamp + QLatin1Char('-') + QString::number(n);
    // Only a failed rename of the main file counts as failure. A missing main file still yields
    // the target path, and sidecar renames are not checked.
    if (QFileInfo::exists(path) && !QFile::rename(path, target))
        return std::nullopt;
    for (const auto &suffix : sidecarSuffixes()) {
        if (QFileInfo::exists(path + suffix))
            QFile::rename(path + suffix, target + suffix);
    }
    // The marker belongs to the damaged file; removing it keeps the fresh store from being checked
    // at its first open.
    QFile::remove(needsCheckMarker(path));
    return target;
}

} // namespace

PersistentStore::PersistentStore(QString path, SqliteDatabase db) : m_path(std::move(path)), m_db(std::move(db)) {}

PersistentStore::~PersistentStore()
{
    // Statements must be finalised before the connection closes.
    m_statements.clear();
}

// SQLite extended result codes keep the primary code in the low byte, so an extended code such as
// SQLITE_CORRUPT_VTAB still counts as corruption.
bool PersistentStore::isCorruptionCode(int sqliteCode)
{
    const int primary = sqliteCode & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// Reads the 100-byte header before SQLite touches the file and reports only content faults, as
// SQLITE_NOTADB or SQLITE_CORRUPT, so openOrRecover treats them as corruption.
std::optional<StoreError> PersistentStore::checkFileHeader(const QString &path)
{
    QFile file(path);
    if (!file.exists() || file.size() == 0)
        return std::nullopt; // SQLite makes a new database here
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt; // not a question of content; opening reports it
    const qint64 size = file.size();
    const QByteArray header = file.read(100);
    if (header.size() < 100)
        return StoreError{
            SQLITE_NOTADB, QStringLiteral("file of %1 bytes is shorter than a database header").arg(size), {}};
    if (!header.startsWith(QByteArrayLiteral("SQLite format 3\0")))
        return StoreError{SQLITE_NOTADB, QStringLiteral("file is not an SQLite database"), {}};
    // The page size is a big-endian 16-bit field at offset 16, where the value 1 stands for 65536;
    // bytes 0x10 0x00 give 4096. A valid size is a power of two of at least 512.
    qint64 pageSize = (quint8(header[16]) << 8) | quint8(header[17]);
    if (pageSize == 1)
        pageSize = 65536;
    if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0)
        return StoreError{SQLITE_CORRUPT, QStringLiteral("page size %1 in the header is invalid").arg(pageSize), {}};
    // A hot journal may still have to restore the file; SQLite itself judges it then.
    for (const auto &suffix : sidecarSuffixes()) {
        if (QFileInfo(path + suffix).size() > 0)
            return std::nullopt;
    }
    // Offsets 24, 28 and 92 hold the change counter, the page count and the change counter for
    // which that page count is valid; the count is trusted only when the two counters match.
    // Example: 10 pages of 4096 bytes need 40960 bytes, so a 32768-byte file is reported
    // truncated.
    const quint32 changeCounter = bigEndian32(header, 24);
    const quint32 pageCount = bigEndian32(header, 28);
    const quint32 validFor = bigEndian32(header, 92);
    if (pageCount > 0 && validFor == changeCounter && size < qint64(pageCount) * pageSize)
        return StoreError{
            SQLITE_CORRUPT,
            QStringLiteral("file is truncated: %1 bytes of %2").arg(size).arg(qint64(pageCount) * pageSize),
            {}};
    return std::nullopt;
}

// The in-memory path skips every file step: header check, folder creation, permissions, open busy
// timeout and the marker.
std::variant<std::shared_ptr<PersistentStore>, StoreError> PersistentStore::open(const QString &path)
{
    const bool inMemory = path == kInMemoryPath;
    if (!inMemory) {
        if (auto problem = checkFileHeader(path))
            return *problem;
        // The folder gets mode 0700 only when this call creates it; an existing folder keeps its
        // rights.
        const QString folder = QFileInfo(path).absolutePath();
        if (!QFileInfo::exists(folder) && QDir().mkpath(folder))
            ::chmod(QFile::encodeName(folder).constData(), 0700);
    }
    auto opened = SqliteDatabase::open(path);
    if (auto *error = std::get_if<StoreError>(&opened))
        return *error;
    std::shared_ptr<PersistentStore> store(new PersistentStore(path, std::move(std::get<SqliteDatabase>(opened))));
    if (!inMemory) {
        // The store holds the transcripts: the user's alone (its journals take the same rights).
        ::chmod(QFile::encodeName(path).constData(), 0600);
        for (const auto &suffix : sidecarSuffixes())
            ::chmod(QFile::encodeName(path + suffix).constData(), 0600);
        // Another process holding the file at start (a second copy finishing, a backup tool) is
        // waited for: SQLite retries with growing pauses for a few seconds before it gives up.
        store->m_db.setBusyTimeout(kOpenBusyTimeout);
    }

    // Reading the schema touches the first page: a file that is no database fails here.
    if (auto error = store->m_db.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")))
        return *error;
    // quick_check reads every page, so it runs only when the marker exists. Its single row is "ok"
    // for a sound file, otherwise the first problem found, which is returned as SQLITE_CORRUPT so
    // openOrRecover moves the file aside. The marker is removed only after a clean result.
    if (!inMemory && QFileInfo::exists(needsCheckMarker(path))) {
        // A query ran into damage during an earlier run; look at every page once.
        auto prepared = store->m_db.prepare(QStringLiteral("PRAGMA quick_check(1)"));
        if (auto *error = std::get_if<StoreError>(&prepared))
            return *error;
        auto &check = std::get<SqliteStatement>(prepared);
        if (check.step() != SqliteStatement::StepResult::row)
            return StoreError{check.errorCode(), QStringLiteral("quick_check: ") + check.errorMessage(), {}};
        const QString verdict = check.text(0);
        if (verdict != QLatin1String("ok"))
            return StoreError{SQLITE_CORRUPT, QStringLiteral("quick_check: ") + verdict, {}};
        QFile::remove(needsCheckMarker(path));
    }
    if (auto error = store->migrateSchema())
        return *error;
    // Room for the history's indexes when a clean-up touches many rows at once (allocated on use).
    store->m_db.exec(QStringLiteral("PRAGMA cache_size = -16384"));
    // From here on, statements wait SqliteDatabase::kBusyTimeout for a lock; migration above still
    // ran under the open timeout.
    store->m_db.setBusyTimeout(SqliteDatabase::kBusyTimeout);
    return store;
}

// Three outcomes. A working file store with no problem. After a corruption code, a fresh file
// store with problem and movedAsidePath set. Otherwise an in-memory store with inMemoryFallback
// set and the file untouched. When the fresh open fails too, the fallback keeps movedAsidePath and
// adds the second error to the problem's details. Other failures, such as a locked or unreadable
// file, never move the file.
PersistentStore::OpenOutcome PersistentStore::openOrRecover(const QString &path)
{
    OpenOutcome outcome;
    auto opened = open(path);
    if (auto *store = std::get_if<std::shared_ptr<PersistentStore>>(&opened)) {
        outcome.store = *store;
        return outcome;
    }
    outcome.problem = std::get<StoreError>(opened);
    if (path != kInMemoryPath && isCorruptionCode(outcome.problem->code)) {
        if (auto movedTo = moveAside(path)) {
            outcome.movedAsidePath = *movedTo;
            auto fresh = open(path);
            if (auto *store = std::get_if<std::shared_ptr<PersistentStore>>(&fresh)) {
                outcome.store = *store;
                return outcome;
            }
            outcome.problem->details << QStringLiteral("fresh store: ") + std::get<StoreError>(fresh).description();
        } else {
            outcome.problem->details << QStringLiteral("could not move the file aside");
        }
    }
    // The file is locked, unreadable or cannot be replaced: keep it untouched and run without it.
    auto memory = open(kInMemoryPath);
    outcome.store = std::get<std::shared_ptr<PersistentStore>>(memory);
    outcome.inMemoryFallback = true;
    return outcome;
}

std::optional<StoreError> PersistentStore::migrateSchema()
{
    auto prepared = m_db.prepare(QStringLiteral("PRAGMA user_version"));
    if (auto *error = std::get_if<StoreError>(&prepared))
        return *error;
    auto &versionQuery = std::get<SqliteStatement>(prepared);
    if (versionQuery.step() != SqliteStatement::StepResult::row)
        return StoreError{versionQuery.errorCode(), QStringLiteral("user_version: ") + versionQuery.errorMessage(), {}};
    const int version = int(versionQuery.int64(0));
    if (version >= kSchemaVersion)
        return std::nullopt; // current, or written by a newer build whose extra columns we leave alone

    QStringList statements;
    if (version < 1) {
        for (const auto *entity : StoreModel::entities()) {
            QStringList columns{QStringLiteral("pk INTEGER PRIMARY KEY")};
            for (const auto &attribute : entity->attributes())
                columns << quoted(attribute.name) + QLatin1Char(' ') + columnType(attribute);
            statements << QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)")
                              .arg(quoted(entity->name()), columns.join(QStringLiteral(", ")));
        }
        statements << QStringLiteral(
                          "CREATE INDEX IF NOT EXISTS \"LogEntry_timestamp\" ON \"LogEntry\" (\"timestamp\")")
                   << QStringLiteral("CREATE INDEX IF NOT EXISTS \"LogEntry_fileURL\" ON \"LogEntry\" (\"fileURL\")")
                   << QStringLiteral("CREATE INDEX IF NOT EXISTS \"UserShortcut_order\" ON \"UserShortcut\" "
                                     "(\"order\", \"timestamp\")");
    }
    // Later schema versions add their steps here, each guarded by `version < N`.
    statements << QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion);

    if (auto error = m_db.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return error;
    for (const auto &sql : statements) {
        if (auto error = m_db.exec(sql)) {
            m_db.exec(QStringLiteral("ROLLBACK"));
            return error;
        }
    }
    if (auto error = m_db.exec(QStringLiteral("COMMIT"))) {
        m_db.exec(QStringLiteral("ROLLBACK"));
        return error;
    }
    return std::nullopt;
}

// Returns the statement for this exact SQL text, preparing and storing it on first use. A stored
// statement is reset before it is handed out, so a run left at a row by an earlier caller does not
// carry over. Callers with the same text share one object, so each must finish with it before the
// next such call.
std::variant<SqliteStatement *, StoreError> PersistentStore::cachedStatement(const QString &sql)
{
    auto found = m_statements.find(sql);
    if (found != m_statements.end()) {
        found->second.reset();
        return &found->second;
    }
    // SQL texts come from code (values are bound), so the cache stays small; its entries live as long
    // as the store, so callers may keep the pointer.
    auto prepared = m_db.prepare(sql);
    if (auto *error = std::get_if<StoreError>(&prepared))
        return *error;
    auto inserted = m_statements.emplace(sql, std::move(std::get<SqliteStatement>(prepared)));
    return &inserted.first->second;
}

// The message is prefixed with the operation, e.g. "fetch LogEntry: ...". Only the first
// corruption code a file store meets writes the marker, holding that message; in-memory stores and
// other codes just return the error.
StoreError PersistentStore::stepError(const SqliteStatement &statement, const QString &context)
{
    StoreError error{statement.errorCode(), context + QStringLiteral(": ") + statement.errorMessage(), {}};
    if (isCorruptionCode(error.code) && !isInMemory() && !m_corruptionReported) {
        // Checked in full at the next start, when the file can still be moved aside.
        m_corruptionReported = true;
        QFile marker(needsCheckMarker(m_path));
        if (marker.open(QIODevice::WriteOnly))
            marker.write(error.message.toUtf8());
    }
    return error;
}

// Rejects any predicate or sort key the entity lacks, with code 0, which isCorruptionCode never
// matches; running it first lets the SQL builders index attributes without checks.
std::optional<StoreError> PersistentStore::checkKeys(const EntityDescription &entity,
                                                     const std::vector<FetchPredicate> &predicates,
                                                     const std::vector<SortDescriptor> &sortDescriptors) const
{
    for (const auto &predicate : predicates) {
        if (entity.indexOf(predicate.key) < 0)
            return StoreError{0, QStringLiteral("%1 has no attribute \"%2\"").arg(entity.name(), predicate.key), {}};
    }
    for (const auto &sort : sortDescriptors) {
        if (entity.indexOf(sort.key) < 0)
            return StoreError{0, QStringLiteral("%1 has no attribute \"%2\"").arg(entity.name(), sort.key), {}};
    }
    return std::nullopt;
}

std::variant<std::vector<PersistentStore::Row>, StoreError>
PersistentStore::fetchRows(const EntityDescription &entity, const std::vector<FetchPredicate> &predicates,
                           const std::vector<SortDescriptor> &sortDescriptors, int limit)
{
    if (auto error = checkKeys(entity, predicates, sortDescriptors))
        return *error;
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(selectList(entity), quoted(entity.name()));
    sql += whereClause(entity, predicates);
    QStringList order;
    for (const auto &sort : sortDescriptors)
        order << quoted(entity.attribute(entity.indexOf(sort.key)).name) +
                     (sort.ascending ? QStringLiteral(" ASC") : QStringLiteral(" DESC"));
    // pk as the last key makes the order total, so rows with equal sort values come back in the
    // same order on every fetch.
    order << QStringLiteral("pk ASC");
    sql += QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", "));
    // A limit of 0 or below adds no LIMIT; the value itself is bound, so different limits share
    // one cached statement.
    if (limit > 0)
        sql += QStringLiteral(" LIMIT ?");

    auto cached = cachedStatement(sql);
    if (auto *error = std::get_if<StoreError>(&cached))
        return *error;
    SqliteStatement &statement = *std::get<SqliteStatement *>(cached);
    const int next = bindPredicates(statement, entity, predicates);
    if (limit > 0)
        statement.bindInt64(next, limit);

    std::vector<Row> rows;
    const int count = entity.attributeCount();
    // Stops at done. An error returns at once and drops the rows read so far, leaving the
    // statement to be reset by cachedStatement on its next use.
    for (;;) {
        const auto result = statement.step();
        if (result == SqliteStatement::StepResult::done)
            break;
        if (result == SqliteStatement::StepResult::error)
            return stepError(statement, QStringLiteral("fetch ") + entity.name());
        Row row;
        row.primaryKey = statement.int64(0);
        row.values.reserve(size_t(count));
        for (int i = 0; i < count; ++i)
            row.values.push_back(readValue(statement, i + 1, entity.attribute(i).type));
        rows.push_back(std::move(row));
    }
    statement.reset();
    return rows;
}

std::variant<qint64, StoreError> PersistentStore::countRows(const EntityDescription &entity,
                                                            const std::vector<FetchPredicate> &predicates)
{
    if (auto error = checkKeys(entity, predicates, {}))
        return *error;
    const QString sql =
        QStringLiteral("SELECT count(*) FROM %1").arg(quoted(entity.name())) + whereClause(entity, predicates);
    auto cached = cachedStatement(sql);
    if (auto *error = std::get_if<StoreError>(&cached))
        return *error;
    SqliteStatement &statement = *std::get<SqliteStatement *>(cached);
    bindPredicates(statement, entity, predicates);
    // count(*) always yields exactly one row, so any other step result is an error.
    if (statement.step() != SqliteStatement::StepResult::row)
        return stepError(statement, QStringLiteral("count ") + entity.name());
    const qint64 count = statement.int64(0);
    statement.reset();
    return count;
}

// The only condition is pk, so no key check is needed; a missing row gives an empty optional, not
// an error.
std::variant<std::optional<PersistentStore::Row>, StoreError> PersistentStore::fetchRow(const EntityDescription &entity,
                                                                                        qint64 primaryKey)
{
    const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE pk = ?").arg(selectList(entity), quoted(entity.name()));
    auto cached = cachedStatement(sql);
    if (auto *error = std::get_if<StoreError>(&cached))
        return *error;
    SqliteStatement &statement = *std::get<SqliteStatement *>(cached);
    statement.bindInt64(1, primaryKey);
    const auto result = statement.step();
    if (result == SqliteStatement::StepResult::error)
        return stepError(statement, QStringLiteral("fetch ") + entity.name());
    if (result == SqliteStatement::StepResult::done)
        return std::optional<Row>();
    Row row;
    row.primaryKey = statement.int64(0);
    for (int i = 0; i < entity.attributeCount(); ++i)
        row.values.push_back(readValue(statement, i + 1, entity.attribute(i).type));
    statement.reset();
    return std::optional<Row>(std::move(row));
}

// Deletes every matching row in one IMMEDIATE transaction and reports each deleted pk, plus, when
// returnedKey names an attribute, that attribute's value as text in the same order. An empty
// returnedKey returns keys only; an unknown one fails before anything runs. Without predicates
// every row of the entity is deleted.
std::variant<BatchDeleteResult, StoreError> PersistentStore::deleteRows(const EntityDescription &entity,
                                                                        const std::vector<FetchPredicate> &predicates,
                                                                        const QString &returnedKey)
{
    if (auto error = checkKeys(entity, predicates, {}))
        return *error;
    const int returned = returnedKey.isEmpty() ? -1 : entity.indexOf(returnedKey);
    if (!returnedKey.isEmpty() && returned < 0)
        return StoreError{0, QStringLiteral("%1 has no attribute \"%2\"").arg(entity.name(), returnedKey), {}};
    QString sql = QStringLiteral("DELETE FROM %1").arg(quoted(entity.name())) + whereClause(entity, predicates) +
                  QStringLiteral(" RETURNING pk");
    if (returned >= 0)
        sql += QStringLiteral(", ") + quoted(entity.attribute(returned).name);
    auto prepared = m_db.prepare(sql);
    if (auto *error = std::get_if<StoreError>(&prepared))
        return *error;
    auto &statement = std::get<SqliteStatement>(prepared);
    bindPredicates(statement, entity, predicates);

    if (auto error = m_db.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return *error;
    BatchDeleteResult result;
    for (;;) {
        const auto step = statement.step();
        if (step == SqliteStatement::StepResult::done)
            break;
        // ROLLBACK undoes the rows this statement already deleted, so a failed delete leaves the
        // table as it was.
        if (step == SqliteStatement::StepResult::error) {
            StoreError error = stepError(statement, QStringLiteral("delete ") + entity.name());
            statement.reset();
            m_db.exec(QStringLiteral("ROLLBACK"));
            return error;
        }
        result.primaryKeys.push_back(statement.int64(0));
        if (returned >= 0)
            result.returnedValues << statement.text(1);
    }
    statement.reset();
    if (auto error = m_db.exec(QStringLiteral("COMMIT"))) {
        m_db.exec(QStringLiteral("ROLLBACK"));
        return *error;
    }
    return result;
}

// Returns the values that appear at least once in the attribute's column, one LIMIT 1 probe per
// value. Duplicates in values collapse in the set and an empty list gives an empty set. The reset
// before each bind is needed because the previous probe may have stopped on a row.
std::variant<QSet<QString>, StoreError> PersistentStore::valuesInUse(const EntityDescription &entity,
                                                                     const QString &key, const QStringList &values)
{
    const int index = entity.indexOf(key);
    if (index < 0)
        return StoreError{0, QStringLiteral("%1 has no attribute \"%2\"").arg(entity.name(), key), {}};
    const QString sql = QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ? LIMIT 1")
                            .arg(quoted(entity.name()), quoted(entity.attribute(index).name));
    auto cached = cachedStatement(sql);
    if (auto *error = std::get_if<StoreError>(&cached))
        return *error;
    SqliteStatement &statement = *std::get<SqliteStatement *>(cached);
    QSet<QString> inUse;
    for (const QString &value : values) {
        statement.reset();
        bindValue(statement, 1, entity.attribute(index).type, value);
        const auto result = statement.step();
        if (result == SqliteStatement::StepResult::error)
            return stepError(statement, QStringLiteral("look up ") + entity.name());
        if (result == SqliteStatement::StepResult::row)
            inUse.insert(value);
    }
    statement.reset();
    return inUse;
}

// Writes inserts, then updates, then deletes in one IMMEDIATE transaction; the first failure rolls
// everything back and returns the error, so either every change lands or none does. The result
// holds the new pk of each inserted object in the order of inserted.
std::variant<std::vector<qint64>, StoreError> PersistentStore::commit(const std::vector<ManagedObject *> &inserted,
                                                                      const std::vector<ManagedObject *> &updated,
                                                                      const std::vector<ManagedObject *> &deleted)
{
    if (auto error = m_db.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return *error;
    auto fail = [this](StoreError error) -> StoreError {
        m_db.exec(QStringLiteral("ROLLBACK"));
        return error;
    };

    std::vector<qint64> newKeys;
    newKeys.reserve(inserted.size());
    std::map<const EntityDescription *, SqliteStatement *> inserts;
    std::map<const EntityDescription *, SqliteStatement *> deletes;
    std::map<std::pair<const EntityDescription *, std::uint64_t>, SqliteStatement *> updates;

    for (auto *object : inserted) {
        const auto &entity = object->entity();
        // A reference into the map, so the first object of an entity fills the slot that later
        // objects of that entity reuse within this call.
        SqliteStatement *&statement = inserts[&entity];
        if (!statement) {
            QStringList columns;
            QStringList marks;
            for (const auto &attribute : entity.attributes()) {
                columns << quoted(attribute.name);
                marks << QStringLiteral("?");
            }
            auto cached = cachedStatement(
                QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                    .arg(quoted(entity.name()), columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))));
            if (auto *error = std::get_if<StoreError>(&cached))
                return fail(*error);
            statement = std::get<SqliteStatement *>(cached);
        }
        statement->reset();
        for (int i = 0; i < entity.attributeCount(); ++i)
            bindValue(*statement, i + 1, entity.attribute(i).type, object->value(i));
        if (statement->step() != SqliteStatement::StepResult::done)
            return fail(stepError(*statement, QStringLiteral("insert ") + entity.name()));
        // Right after the insert step this is the new row's pk, because pk is the INTEGER PRIMARY
        // KEY.
        newKeys.push_back(m_db.lastInsertRowId());
    }

    for (auto *object : updated) {
        const auto &entity = object->entity();
        // Bit i is set when attribute i changed; an object with no changed attribute is skipped.
        // Statements are keyed by entity and mask because each set of changed columns needs its
        // own SQL. Example: mask 5 (binary 101) sets attributes 0 and 2 at placeholders 1 and 2
        // and binds the pk to 3.
        const std::uint64_t mask = object->m_changedMask;
        if (mask == 0)
            continue;
        SqliteStatement *&statement = updates[{&entity, mask}];
        if (!statement) {
            QStringList assignments;
            for (int i = 0; i < entity.attributeCount(); ++i) {
                if (mask & (std::uint64_t(1) << i))
                    assignments << quoted(entity.attribute(i).name) + QStringLiteral(" = ?");
            }
            auto cached = cachedStatement(QStringLiteral("UPDATE %1 SET %2 WHERE pk = ?")
                                              .arg(quoted(entity.name()), assignments.join(QStringLiteral(", "))));
            if (auto *error = std::get_if<StoreError>(&cached))
                return fail(*error);
            statement = std::get<SqliteStatement *>(cached);
        }
        statement->reset();
        int index = 1;
        for (int i = 0; i < entity.attributeCount(); ++i) {
            if (mask & (std::uint64_t(1) << i))
                bindValue(*statement, index++, entity.attribute(i).type, object->value(i));
        }
        statement->bindInt64(index, object->m_primaryKey);
        if (statement->step() != SqliteStatement::StepResult::done)
            return fail(stepError(*statement, QStringLiteral("update ") + entity.name()));
    }

    for (auto *object : deleted) {
        const auto &entity = object->entity();
        SqliteStatement *&statement = deletes[&entity];
        if (!statement) {
            auto cached = cachedStatement(QStringLiteral("DELETE FROM %1 WHERE pk = ?").arg(quoted(entity.name())));
            if (auto *error = std::get_if<StoreError>(&cached))
                return fail(*error);
            statement = std::get<SqliteStatement *>(cached);
        }
        statement->reset();
        statement->bindInt64(1, object->m_primaryKey);
        if (statement->step() != SqliteStatement::StepResult::done)
            return fail(stepError(*statement, QStringLiteral("delete ") + entity.name()));
    }

    if (auto error = m_db.exec(QStringLiteral("COMMIT")))
        return fail(*error);
    return newKeys;
}

// Held by QPointer, so a destroyed context becomes null here instead of dangling.
void PersistentStore::addContext(ManagedObjectContext *context)
{
    m_contexts.emplace_back(context);
}

// Drops entries of destroyed contexts and returns the rest; the pointers stay valid only while
// those contexts live.
std::vector<ManagedObjectContext *> PersistentStore::contexts()
{
    std::vector<ManagedObjectContext *> live;
    std::erase_if(m_contexts, [](const QPointer<ManagedObjectContext> &c) { return c.isNull(); });
    for (const auto &context : m_contexts)
        live.push_back(context.data());
    return live;
}

// Converts through AttributeValues::stored first. A null result binds SQL NULL whatever the type;
// otherwise integers, booleans and dates bind as 64-bit integers and the other types as text.
void PersistentStore::bindValue(SqliteStatement &statement, int index, AttributeType type, const QVariant &value)
{
    const QVariant stored = AttributeValues::stored(type, value);
    if (stored.isNull()) {
        statement.bindNull(index);
        return;
    }
    switch (type) {
    case AttributeType::int16:
    case AttributeType::boolean:
    case AttributeType::date:
        statement.bindInt64(index, stored.toLongLong());
        return;
    case AttributeType::uuid:
    case AttributeType::text:
    case AttributeType::url:
        statement.bindText(index, stored.toString());
        return;
    }
}

// Reverses bindValue for one column. NULL gives an invalid QVariant. int16 is narrowed through
// qint16, so 70000 reads as 4464. Any non-zero integer is true. Dates stay the raw integer, and
// text types come back as QString.
QVariant PersistentStore::readValue(const SqliteStatement &statement, int column, AttributeType type)
{
    if (statement.isNull(column))
        return {};
    switch (type) {
    case AttributeType::int16:
        return int(qint16(statement.int64(column)));
    case AttributeType::boolean:
        return statement.int64(column) != 0;
    case AttributeType::date:
        return statement.int64(column);
    case AttributeType::uuid:
    case AttributeType::text:
    case AttributeType::url:
        return statement.text(column);
    }
    return {};
}
