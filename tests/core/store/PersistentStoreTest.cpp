/*
 * Tests PersistentStore directly against its SQLite file. The checks cover the schema version and
 * column layout, values that round-trip, parameter binding, and the refusal of unknown names in
 * predicates and sort keys. They also cover recovery at start: a damaged file is moved aside with
 * one notice and replaced by a fresh store. A file that cannot be opened leaves the session in
 * memory, and damage found while running is acted on at the next start. A final test covers
 * waiting for a lock held by another process and tightening the file mode. Two helpers, columnsOf
 * and scalar, read the schema through the store's own prepared statements.
 */
#include "StoreTestSupport.h"

#include "core/store/IntelligencePreset.h"
#include "core/store/LogEntry.h"
#include "core/store/StoreModel.h"
#include "core/store/Substitution.h"
#include "core/store/UserShortcut.h"

#include <QDir>
#include <QSet>

#include <future>
#include <sqlite3.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

QStringList columnsOf(PersistentStore &store, const QString &table)
{
    auto prepared = store.database().prepare(QStringLiteral("SELECT name FROM pragma_table_info(?)"));
    auto &statement = std::get<SqliteStatement>(prepared);
    statement.bindText(1, table);
    QStringList names;
    while (statement.step() == SqliteStatement::StepResult::row)
        names << statement.text(0);
    return names;
}

// Expects the statement to give at least one row and returns column 0 of the first row as a 64-bit
// integer.
qint64 scalar(PersistentStore &store, const QString &sql)
{
    auto prepared = store.database().prepare(sql);
    auto &statement = std::get<SqliteStatement>(prepared);
    EXPECT_EQ(statement.step(), SqliteStatement::StepResult::row);
    return statement.int64(0);
}

} // namespace

TEST(PersistentStore, OneFileHoldsTheFourTablesWithTheAttributeNames)
{
    TemporaryStore store;
    auto &db = store.persistence->store();
    EXPECT_EQ(scalar(db, QStringLiteral("PRAGMA user_version")), PersistentStore::kSchemaVersion);
    // The lists are in the same order as tables below, each starting with the integer key pk.
    const QStringList expected[] = {
        {"pk", "uuid", "order", "timestamp", "shortcutActionRawValue", "shortcutString", "modifierEventKeyCode",
         "singleModifierDirection", "mouseEventMouseButton", "hold", "inputLanguageCode",
         "intelligenceActionCategoryRawValue", "intelligenceActionItemIdString", "intelligenceActionCompletionType",
         "modifierEventCharacters"},
        {"pk", "timestamp", "level", "message", "requestID", "fileURL", "fileDurationString"},
        {"pk", "input", "output", "timestamp", "isBlankNew"},
        {"pk", "uuid", "order", "title", "model", "prompt"},
    };
    const QStringList tables{"UserShortcut", "LogEntry", "Substitution", "IntelligencePreset"};
    for (int i = 0; i < tables.size(); ++i)
        EXPECT_EQ(columnsOf(db, tables[i]), expected[i]) << tables[i].toStdString();
    // The store leaves no file other than Persistence.sqlite in the folder.
    EXPECT_EQ(QDir(store.dir.path()).entryList(QDir::Files), QStringList{"Persistence.sqlite"});
}

TEST(PersistentStore, ValuesOfEveryTypeRoundTripThroughTheFile)
{
    TemporaryStore store;
    const QUuid uuid = QUuid::createUuid();
    // The 123 ms part checks that timestamps keep millisecond precision.
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(1'700'000'000'123);
    // Quotes, a semicolon, SQL text and non-ASCII characters must come back unchanged. This shows
    // they are stored as bound data, not spliced into a statement.
    const QString tricky = QStringLiteral("it's \"quoted\"; DROP TABLE LogEntry; -- ✓ 🎙️");
    {
        auto preset = store.context().insertNewObject<IntelligencePreset>();
        preset->setUuid(uuid);
        // -32768 is the smallest 16-bit value, which checks the lower edge of order.
        preset->setOrder(-32768);
        preset->setTitle(tricky);
        preset->setModel(QString(QLatin1String(""))); // present but empty
        auto entry = store.context().insertNewObject<LogEntry>();
        entry->setTimestamp(when);
        entry->setFileURL(QUrl::fromLocalFile(QStringLiteral("/tmp/a b/rec ü.caf")));
        auto substitution = store.context().insertNewObject<Substitution>();
        substitution->setIsBlankNew(true);
        ASSERT_FALSE(store.context().save());
    }
    store.reopen();
    auto presets =
        std::get<std::vector<std::shared_ptr<IntelligencePreset>>>(store.context().fetch<IntelligencePreset>());
    ASSERT_EQ(presets.size(), 1u);
    EXPECT_EQ(presets[0]->uuid(), uuid);
    EXPECT_EQ(presets[0]->order(), -32768);
    EXPECT_EQ(presets[0]->title(), tricky);
    EXPECT_EQ(presets[0]->model(), QString(QLatin1String("")));
    // A prompt that was never set comes back absent, unlike the empty model above.
    EXPECT_FALSE(presets[0]->prompt().has_value());
    auto entries = std::get<std::vector<std::shared_ptr<LogEntry>>>(store.context().fetch<LogEntry>());
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]->timestamp()->toMSecsSinceEpoch(), when.toMSecsSinceEpoch());
    EXPECT_EQ(entries[0]->fileURL()->toLocalFile(), QStringLiteral("/tmp/a b/rec ü.caf"));
    EXPECT_FALSE(entries[0]->requestID().has_value());
    auto substitutions = std::get<std::vector<std::shared_ptr<Substitution>>>(store.context().fetch<Substitution>());
    ASSERT_EQ(substitutions.size(), 1u);
    EXPECT_TRUE(substitutions[0]->isBlankNew());
}

TEST(PersistentStore, PredicateValuesAreBoundAndUnknownAttributesRefused)
{
    TemporaryStore store;
    auto row = store.context().insertNewObject<Substitution>();
    row->setInput(QStringLiteral("teh"));
    ASSERT_FALSE(store.context().save());

    FetchRequest injected = Substitution::fetchRequest();
    // The value is bound, so this quoted text matches no row instead of every row.
    injected.predicates = {FetchPredicate::equal(QStringLiteral("input"), QStringLiteral("x' OR '1'='1"))};
    EXPECT_TRUE(std::get<ManagedObjectContext::ObjectList>(store.context().fetch(injected)).empty());

    // An attribute name with a quote, a sort key carrying a statement, and an unknown entity must
    // each give a StoreError instead of running.
    const std::vector<FetchRequest> refused{
        {QStringLiteral("Substitution"), {FetchPredicate::equal(QStringLiteral("input\" OR 1=1 --"), 1)}},
        {QStringLiteral("Substitution"), {}, {SortDescriptor{QStringLiteral("pk; DROP TABLE Substitution")}}},
        {QStringLiteral("Nope"), {}},
    };
    for (const auto &request : refused)
        EXPECT_TRUE(std::holds_alternative<StoreError>(store.context().fetch(request)));
    // The row is still there, so none of the refused requests dropped or changed the table.
    EXPECT_EQ(std::get<qint64>(store.context().count(Substitution::fetchRequest())), 1);
}

// One way of damaging the file, with the name used for the test instance.
struct DamagedFile {
    const char *name;
    // Turns a healthy store file into a damaged one.
    void (*damage)(const QString &path);
};

class DamagedStoreFile : public ::testing::TestWithParam<DamagedFile> {};

TEST_P(DamagedStoreFile, IsMovedAsideAndAFreshStoreStartsWithOneNotice)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Persistence.sqlite"));
    {
        PersistenceController persistence(path);
        // About 400,000 characters of messages make the file large enough that halving it cuts off
        // stored data.
        for (int i = 0; i < 2000; ++i) {
            auto entry = persistence.viewContext().insertNewObject<LogEntry>();
            entry->setMessage(QString(200, QLatin1Char('x')));
        }
        ASSERT_FALSE(persistence.viewContext().save());
    }
    // The healthy bytes are kept so the test can show that the damage really changed the file.
    const QByteArray original = [&] {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    GetParam().damage(path);
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    const QByteArray damaged = f.readAll();
    f.close();

    QStringList notices;
    // The handler must be in place before the controller starts to receive the notice directly. It
    // is cleared afterwards so that later tests do not write into this local list.
    PersistenceController::setStoreProblemHandler([&](const QString &message) { notices << message; });
    LogTail log;
    PersistenceController persistence(path);
    PersistenceController::setStoreProblemHandler({});

    // The application goes on with an empty, working store.
    auto entry = persistence.viewContext().insertNewObject<LogEntry>();
    entry->setMessage(QStringLiteral("after"));
    EXPECT_FALSE(persistence.viewContext().save());
    EXPECT_EQ(std::get<qint64>(persistence.viewContext().count(LogEntry::fetchRequest())), 1);

    ASSERT_EQ(notices.size(), 1);
    // The damaged file is renamed with a ".corrupt-" suffix, and the notice names that file.
    const QStringList aside = QDir(dir.path()).entryList({QStringLiteral("Persistence.sqlite.corrupt-*")});
    ASSERT_EQ(aside.size(), 1);
    EXPECT_TRUE(notices[0].contains(aside[0]));
    QFile kept(dir.filePath(aside[0]));
    kept.open(QIODevice::ReadOnly);
    EXPECT_EQ(kept.readAll(), damaged); // moved, never rewritten or deleted
    EXPECT_NE(damaged, original);
    // The failed open of the damaged file is logged before recovery.
    EXPECT_TRUE(log.contains(QStringLiteral("PersistenceController.init() - Unresolved error ")));
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedStoreFile,
                         ::testing::Values(DamagedFile{"TruncatedToHalf",
                                                       [](const QString &path) {
                                                           QFile f(path);
                                                           // Keeps only the first half of the file.
                                                           f.resize(f.size() / 2);
                                                       }},
                                           DamagedFile{"ShorterThanHeader",
                                                       [](const QString &path) {
                                                           QFile f(path);
                                                           // Leaves only 50 bytes.
                                                           f.resize(50);
                                                       }},
                                           DamagedFile{"TextFile",
                                                       [](const QString &path) {
                                                           QFile f(path);
                                                           f.open(QIODevice::WriteOnly | QIODevice::Truncate);
                                                           // Replaces the content with plain text.
                                                           f.write("this is not a database\n");
                                                       }},
                                           DamagedFile{"SchemaPageZeroed",
                                                       [](const QString &path) {
                                                           QFile f(path);
                                                           f.open(QIODevice::ReadWrite);
                                                           f.seek(100);
                                                           // Overwrites 3996 bytes from offset 100, so bytes
                                                           // 100 to 4095 change and the first 100 stay.
                                                           f.write(QByteArray(3996, '\xff'));
                                                       }}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(PersistentStore, AnEmptyFileIsAFreshStoreNotADamagedOne)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Persistence.sqlite"));
    // Creates a zero-length file.
    QFile(path).open(QIODevice::WriteOnly);
    // A zero-length file opens as a new store: no problem is reported, no in-memory fallback is
    // used, and nothing is moved aside.
    auto outcome = PersistentStore::openOrRecover(path);
    EXPECT_FALSE(outcome.problem);
    EXPECT_FALSE(outcome.inMemoryFallback);
    EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("*.corrupt-*")}).isEmpty());
}

TEST(PersistentStore, AFileThatCannotBeOpenedIsLeftAloneAndTheSessionRunsInMemory)
{
    QTemporaryDir dir;
    // A folder where the file should be: no database can ever be opened there.
    const QString path = dir.filePath(QStringLiteral("Persistence.sqlite"));
    // A directory takes the store's path.
    QDir().mkpath(path);
    QStringList notices;
    PersistenceController::setStoreProblemHandler([&](const QString &message) { notices << message; });
    PersistenceController persistence(path);
    PersistenceController::setStoreProblemHandler({});
    // The session falls back to memory and the directory stays in place, since only a damaged file
    // is moved aside.
    EXPECT_TRUE(persistence.store().isInMemory());
    EXPECT_TRUE(QFileInfo(path).isDir());
    EXPECT_EQ(notices.size(), 1);
    auto entry = persistence.viewContext().insertNewObject<LogEntry>();
    // Saving still works for the session, into memory.
    EXPECT_FALSE(persistence.viewContext().save());
}

TEST(PersistentStore, ANoticeRaisedBeforeTheHandlerExistsIsDeliveredOnceWhenItIsInstalled)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Persistence.sqlite"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    // 4096 non-database bytes make the file damaged, not empty, so the controller below raises a
    // notice.
    f.write(QByteArray(4096, 'z'));
    f.close();
    {
        // No handler is installed yet, so the notice is held.
        PersistenceController persistence(path);
    }
    QStringList notices;
    PersistenceController::setStoreProblemHandler([&](const QString &message) { notices << message; });
    // The first install delivers the held notice. The second install gets nothing more, which
    // keeps the count at one.
    PersistenceController::setStoreProblemHandler([&](const QString &message) { notices << message; });
    PersistenceController::setStoreProblemHandler({});
    EXPECT_EQ(notices.size(), 1);
}

TEST(PersistentStore, DamageFoundWhileRunningIsCheckedInFullAtTheNextStart)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Persistence.sqlite"));
    {
        PersistenceController persistence(path);
        // 3000 messages of 300 characters spread the table over enough of the file that its middle
        // holds table pages.
        for (int i = 0; i < 3000; ++i)
            persistence.viewContext().insertNewObject<LogEntry>()->setMessage(QString(300, QLatin1Char('m')));
        ASSERT_FALSE(persistence.viewContext().save());
    }
    {
        // Scribble over table pages in the middle; the header stays valid.
        QFile f(path);
        f.open(QIODevice::ReadWrite);
        // The write starts in the middle of the file, away from the header at its start.
        f.seek(f.size() / 2);
        f.write(QByteArray(8192, '\x5a'));
    }
    {
        PersistenceController persistence(path);
        // The intact header lets the file open normally, so the damage stays hidden until a read
        // reaches it.
        ASSERT_FALSE(persistence.store().isInMemory());
        auto fetched = persistence.viewContext().fetch<LogEntry>();
        ASSERT_TRUE(std::holds_alternative<StoreError>(fetched));
        // The fetch reports a code that isCorruptionCode accepts, and that marks the file for a
        // full check at the next start.
        EXPECT_TRUE(PersistentStore::isCorruptionCode(std::get<StoreError>(fetched).code));
    }
    // This start moves the file aside and begins a fresh store.
    PersistenceController persistence(path);
    // Takes the notice raised by this start so it is not left waiting for a later handler.
    PersistenceController::setStoreProblemHandler([](const QString &) {});
    PersistenceController::setStoreProblemHandler({});
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("Persistence.sqlite.corrupt-*")}).size(), 1);
    EXPECT_TRUE(
        std::holds_alternative<std::vector<std::shared_ptr<LogEntry>>>(persistence.viewContext().fetch<LogEntry>()));
}

// Another process holds the store file while Ordella starts (a second copy finishing its last write):
// opening waits for it instead of running the whole session on a store that is never saved. The
// file is the user's alone, also when an earlier version left it readable to others.
TEST(PersistentStore, AStoreBusyAtStartIsWaitedForAndMadePrivate)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Persistence.sqlite"));
    {
        // Creates the store file and closes it again before the lock is taken.
        auto first = PersistentStore::open(path);
        ASSERT_TRUE(std::holds_alternative<std::shared_ptr<PersistentStore>>(first));
    }
    // Makes the file readable by group and others, so the test can show that opening narrows the
    // mode.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);

    sqlite3 *holder = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &holder), SQLITE_OK);
    // An exclusive transaction on a separate connection locks the file against the store.
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    // The release thread starts its 800 ms delay only once the main thread is about to open, so
    // the open really meets the lock.
    std::promise<void> opening;
    std::thread release([&holder, started = opening.get_future()]() mutable {
        started.wait();
        // Longer than a single statement's usual wait; the release is what the open waits for.
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(holder);
    });
    opening.set_value();
    // Must block until the holder commits and closes, then open the file instead of falling back
    // to memory.
    auto outcome = PersistentStore::openOrRecover(path);
    release.join();
    // If a problem is reported, its description is printed with the failure.
    EXPECT_FALSE(outcome.problem) << outcome.problem->description().toStdString();
    EXPECT_FALSE(outcome.inMemoryFallback);
    ASSERT_TRUE(outcome.store);
    EXPECT_FALSE(outcome.store->isInMemory());
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    // Only the owner's read and write bits may remain after opening.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}
