/*
 * Tests for AppHelpers::cdSaveContext, which validates and saves a store context, logs each
 * failure with the caller's name and, after a successful save, calls the hook set by
 * setUpdateCachedUserShortcutsHook. Each test opens a TemporaryStore and reads the log through a
 * LogTail. Tests that set the hook clear it again, because it stays installed after the test ends.
 */
#include "StoreTestSupport.h"

#include "core/store/CdSaveContext.h"
#include "core/store/LogEntry.h"
#include "core/store/UserShortcut.h"

#include <QThread>

TEST(CdSaveContext, NoContextIsAnErrorAndNoChangesIsNothingToDo)
{
    TemporaryStore store;
    LogTail log;
    // A null context fails, and the log line names the caller string passed in.
    EXPECT_FALSE(AppHelpers::cdSaveContext(nullptr, QStringLiteral("testCaller()")));
    EXPECT_TRUE(log.contains(
        QStringLiteral("[ERROR]: cdSaveContext() - caller: testCaller() - error: NSManagedObjectContext == nil")));
    // The quiet tail starts after the null case, so the empty-context save is shown to succeed
    // without writing any cdSaveContext line.
    LogTail quiet;
    EXPECT_TRUE(AppHelpers::cdSaveContext(&store.context(), QStringLiteral("testCaller()")));
    EXPECT_FALSE(quiet.contains(QStringLiteral("cdSaveContext()")));
}

TEST(CdSaveContext, OneInvalidObjectAbortsTheWholeSaveAndEveryFailureIsLogged)
{
    TemporaryStore store;
    auto &context = store.context();
    auto good = context.insertNewObject<LogEntry>();
    auto bad1 = context.insertNewObject<UserShortcut>();
    // A negative mouse button and a level of 7 each fail validation, so two objects are invalid
    // next to one valid entry.
    bad1->setMouseEventMouseButton(-5);
    auto bad2 = context.insertNewObject<LogEntry>();
    bad2->setLevel(7);
    int refreshed = 0;
    AppHelpers::setUpdateCachedUserShortcutsHook([&] { ++refreshed; });
    LogTail log;
    EXPECT_FALSE(AppHelpers::cdSaveContext(&context, QStringLiteral("test()")));
    AppHelpers::setUpdateCachedUserShortcutsHook({});
    // Every invalid object gets its own log line before the save is abandoned, so the count is 2.
    EXPECT_EQ(log.count(QStringLiteral("cdSaveContext() - caller: test() - validation error for object ")), 2);
    EXPECT_TRUE(
        log.contains(QStringLiteral("cdSaveContext() - caller: test() - aborting save due to validation errors")));
    // An aborted save does not call the hook, keeps the pending changes and writes no rows, not
    // even the valid entry.
    EXPECT_EQ(refreshed, 0);
    EXPECT_TRUE(context.hasChanges());
    EXPECT_EQ(std::get<qint64>(store.persistence->store().countRows(LogEntry::entityDescription(), {})), 0);
}

TEST(CdSaveContext, EverySuccessfulSaveRefreshesTheCachedShortcuts)
{
    TemporaryStore store;
    std::vector<std::shared_ptr<UserShortcut>> cached;
    AppHelpers::setUpdateCachedUserShortcutsHook(
        [&] { cached = std::get<std::vector<std::shared_ptr<UserShortcut>>>(store.context().fetch<UserShortcut>()); });
    store.context().insertNewObject<UserShortcut>()->setShortcutString(QStringLiteral("A"));
    EXPECT_TRUE(AppHelpers::cdSaveContext(&store.context(), QStringLiteral("test()")));
    EXPECT_EQ(cached.size(), 1u);
    // Editing a cached object and inserting another are both saved by the next call, after which
    // the cache holds two.
    cached.front()->setShortcutString(QStringLiteral("B"));
    store.context().insertNewObject<UserShortcut>();
    EXPECT_TRUE(AppHelpers::cdSaveContext(&store.context(), QStringLiteral("test()")));
    EXPECT_EQ(cached.size(), 2u);
    AppHelpers::setUpdateCachedUserShortcutsHook({});

    LogTail log;
    store.context().insertNewObject<UserShortcut>();
    EXPECT_TRUE(AppHelpers::cdSaveContext(&store.context(), QStringLiteral("test()")));
    // With no hook the save still succeeds, and the refresh step logs that the app delegate is
    // missing.
    EXPECT_TRUE(log.contains(QStringLiteral("[ERROR]: unwrappedAppDelegate() - AppDelegate.shared is nil. Make sure "
                                            "it's assigned in applicationDidFinishLaunching.")));
}

TEST(CdSaveContext, AStoreThatRefusesTheSaveIsReportedAndTheChangesStay)
{
    TemporaryStore store;
    auto &context = store.context();
    context.insertNewObject<LogEntry>()->setMessage(QStringLiteral("one"));
    // Another connection holds the write lock for the whole save.
    auto other = SqliteDatabase::open(store.path);
    auto &locker = std::get<SqliteDatabase>(other);
    // A zero busy timeout plus an exclusive transaction on a second connection holds the write
    // lock, so the save fails at once instead of waiting; exec returns nothing on success.
    ASSERT_FALSE(locker.exec(QStringLiteral("PRAGMA busy_timeout = 0")));
    ASSERT_FALSE(locker.exec(QStringLiteral("BEGIN EXCLUSIVE")));
    LogTail log;
    EXPECT_FALSE(AppHelpers::cdSaveContext(&context, QStringLiteral("test()")));
    EXPECT_TRUE(log.contains(QStringLiteral("cdSaveContext() - caller: test() - save failed with NSError: ")));
    // The failure is logged, then the recovery attempt, and the unsaved changes are still pending
    // afterwards.
    EXPECT_TRUE(
        log.contains(QStringLiteral("cdSaveContext() - caller: test() - attempting recovery by refreshing objects")));
    EXPECT_TRUE(context.hasChanges());
    ASSERT_FALSE(locker.exec(QStringLiteral("ROLLBACK")));
    // Once the lock is released, the same pending changes save.
    EXPECT_TRUE(AppHelpers::cdSaveContext(&context, QStringLiteral("test()")));
}

TEST(CdSaveContext, FromAnotherThreadTheBodyRunsOnTheContextsThread)
{
    TemporaryStore store;
    store.context().insertNewObject<LogEntry>();
    QThread *bodyThread = nullptr;
    AppHelpers::setUpdateCachedUserShortcutsHook([&] { bodyThread = QThread::currentThread(); });
    bool saved = false;
    std::unique_ptr<QThread> worker(
        QThread::create([&] { saved = AppHelpers::cdSaveContext(&store.context(), QStringLiteral("worker()")); }));
    worker->start();
    // The save body runs on the context's thread, here the main one, so the main thread must keep
    // handling events while the worker waits; a plain join would never return.
    while (!worker->isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // One more pass delivers anything posted just as the worker finished.
    QCoreApplication::processEvents();
    AppHelpers::setUpdateCachedUserShortcutsHook({});
    EXPECT_TRUE(saved);
    // The hook runs inside the save body, so the thread it recorded shows where the body ran.
    EXPECT_EQ(bodyThread, QThread::currentThread());
    EXPECT_FALSE(store.context().hasChanges());
}
