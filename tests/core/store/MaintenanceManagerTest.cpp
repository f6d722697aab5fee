#include "StoreTestSupport.h"

#include "core/UserDefaults.h"
#include "core/store/CdSaveContext.h"
#include "core/store/LogEntry.h"
#include "core/store/MaintenanceManager.h"

#include <QDir>

namespace {
using Entries = std::vector<std::shared_ptr<LogEntry>>;

struct History {
    TemporaryStore store;
    QTemporaryDir recordings;
    QTemporaryDir elsewhere; // a folder of the user's own files
    UserDefaults defaults{QStringLiteral("OrdellaTest"), QStringLiteral("Maintenance")};
    MaintenanceManager maintenance{*store.persistence, defaults};

    History()
    {
        defaults.clear();
        defaults.setValue(QStringLiteral("saveRecordingsFolder"), QUrl::fromLocalFile(recordings.path()).toString());
    }
    ~History() { defaults.clear(); }

    QString file(const QString &name, QTemporaryDir *folder = nullptr)
    {
        const QString path = (folder ? folder : &recordings)->filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("audio");
        return path;
    }

    std::shared_ptr<LogEntry> entry(const QString &message, std::optional<double> hoursAgo,
                                    const QString &path = QString())
    {
        auto e = store.context().insertNewObject<LogEntry>();
        e->setMessage(message);
        if (hoursAgo)
            e->setTimestamp(QDateTime::currentDateTime().addSecs(qint64(-*hoursAgo * 3600)));
        if (!path.isEmpty())
            e->setFileURL(QUrl::fromLocalFile(path));
        return e;
    }

    QStringList storedMessages()
    {
        FetchRequest request = LogEntry::fetchRequest();
        request.includesPendingChanges = false;
        QStringList messages;
        const auto entries = std::get<Entries>(store.context().fetch<LogEntry>(request));
        for (const auto &e : entries)
            messages << *e->message();
        return messages;
    }
};
} // namespace

TEST(MaintenanceManager, RetentionBelowOneDayKeepsEverything)
{
    for (int days : {0, -3}) {
        History history;
        history.entry(QStringLiteral("old"), 24 * 1000);
        ASSERT_FALSE(history.store.context().save());
        history.maintenance.setHistoryRetentionDays(days);
        LogTail log;
        history.maintenance.historyCleanup();
        EXPECT_EQ(history.storedMessages(), QStringList{"old"});
        EXPECT_TRUE(log.contains(QStringLiteral("[WARNING]: historyCleanup() - historyRetentionDays set to 0 (keep "
                                                "forever), skipping")));
    }
    History history;
    EXPECT_EQ(history.maintenance.historyRetentionDays(), 365);
}

TEST(MaintenanceManager, CleanupRemovesOldEntriesAndTheirUnusedRecordings)
{
    History history;
    const QString old = history.file(QStringLiteral("old.caf"));
    const QString recent = history.file(QStringLiteral("recent.caf"));
    const QString undated = history.file(QStringLiteral("undated.caf"));
    const QString shared = history.file(QStringLiteral("shared.caf"));
    const QString usersOwn = history.file(QStringLiteral("interview.mp3"), &history.elsewhere);
    const QString vanished = history.recordings.filePath(QStringLiteral("vanished.caf"));
    auto oldEntry = history.entry(QStringLiteral("25h"), 25, old);
    history.entry(QStringLiteral("23h"), 23, recent);
    history.entry(QStringLiteral("undated"), std::nullopt, undated);
    history.entry(QStringLiteral("25h shared"), 25, shared);
    history.entry(QStringLiteral("1h shared"), 1, shared);
    history.entry(QStringLiteral("25h user's file"), 25, usersOwn);
    history.entry(QStringLiteral("25h vanished"), 25, vanished);
    ASSERT_FALSE(history.store.context().save());
    history.maintenance.setHistoryRetentionDays(1);

    LogTail log;
    history.maintenance.historyCleanup();

    EXPECT_EQ(history.storedMessages(), (QStringList{"23h", "undated", "1h shared"}));
    EXPECT_FALSE(QFileInfo::exists(old));
    for (const QString &kept : {recent, undated, shared, usersOwn})
        EXPECT_TRUE(QFileInfo::exists(kept)) << kept.toStdString();
    EXPECT_TRUE(oldEntry->isDeleted()); // the view context learns of the removal
    EXPECT_EQ(oldEntry->managedObjectContext(), nullptr);
    EXPECT_TRUE(log.contains(QStringLiteral("[INFO]: historyCleanup() - found 4 entries to remove out of 7 total")));
    EXPECT_TRUE(log.contains(QStringLiteral("[DEBUG]: removeFileIfExists() - file removed: ") + old));
    EXPECT_TRUE(log.contains(QStringLiteral("[DEBUG]: removeFileIfExists() - file does not exist: ") + vanished));
    EXPECT_TRUE(log.contains(QStringLiteral("another history entry still uses it")));
    EXPECT_TRUE(log.contains(QStringLiteral("not in the recordings folder")));
}

TEST(MaintenanceManager, ACleanupTheStoreRefusesRemovesNoFile)
{
    History history;
    const QString old = history.file(QStringLiteral("old.caf"));
    history.entry(QStringLiteral("old"), 48, old);
    ASSERT_FALSE(history.store.context().save());
    history.maintenance.setHistoryRetentionDays(1);
    auto other = SqliteDatabase::open(history.store.path);
    auto &locker = std::get<SqliteDatabase>(other);
    ASSERT_FALSE(locker.exec(QStringLiteral("BEGIN IMMEDIATE")));
    LogTail log;
    history.maintenance.historyCleanup();
    EXPECT_TRUE(log.contains(QStringLiteral("[ERROR]: historyCleanup() - could not delete the expired entries, no file "
                                            "was removed: ")));
    ASSERT_FALSE(locker.exec(QStringLiteral("ROLLBACK")));
    EXPECT_TRUE(QFileInfo::exists(old));
    EXPECT_EQ(history.storedMessages(), QStringList{"old"});
    history.maintenance.historyCleanup();
    EXPECT_FALSE(QFileInfo::exists(old));
    EXPECT_TRUE(history.storedMessages().isEmpty());
}

TEST(MaintenanceManager, NothingOldEnoughMeansNoSave)
{
    History history;
    history.entry(QStringLiteral("fresh"), 1);
    ASSERT_FALSE(history.store.context().save());
    LogTail log;
    history.maintenance.historyCleanup();
    EXPECT_TRUE(log.contains(QStringLiteral("historyCleanup() - found 0 entries to remove out of 1 total")));
    EXPECT_FALSE(log.contains(QStringLiteral("cdSaveContext()")));
}

TEST(MaintenanceManager, RemovingOneEntryDeletesItsRecordingAfterTheSave)
{
    History history;
    const QString recording = history.file(QStringLiteral("one.caf"));
    auto entry = history.entry(QStringLiteral("one"), 1, recording);
    auto plain = history.entry(QStringLiteral("plain"), 1);
    ASSERT_FALSE(history.store.context().save());

    LogTail log;
    history.maintenance.removeLogEntry(*entry, false);
    EXPECT_FALSE(QFileInfo::exists(recording));
    history.maintenance.removeLogEntry(*plain, false);
    EXPECT_TRUE(history.storedMessages().isEmpty());
    EXPECT_TRUE(log.contains(QStringLiteral("[DEBUG]: removeLogEntry() - removing LogEntry with ID: "
                                            "x-ordella://Persistence/LogEntry/p1, message: <privatized>")));
    EXPECT_TRUE(log.contains(QStringLiteral("[DEBUG]: removeLogEntry() - no file URL for LogEntry: ")));
    EXPECT_TRUE(log.contains(QStringLiteral("[DEBUG]: removeLogEntry() - LogEntry deleted from context")));

    LogTail again;
    history.maintenance.removeLogEntry(*entry, false);
    EXPECT_TRUE(again.contains(
        QStringLiteral("[ERROR]: removeLogEntry() - LogEntry has no managedObjectContext, cannot delete")));
}

TEST(MaintenanceManager, WipeAllRemovesSharedRecordingsOnlyOnceTheDeletesAreCommitted)
{
    History history;
    const QString shared = history.file(QStringLiteral("shared.caf"));
    const QString single = history.file(QStringLiteral("single.caf"));
    Entries all{history.entry(QStringLiteral("a"), 2, shared), history.entry(QStringLiteral("b"), 1, shared),
                history.entry(QStringLiteral("c"), 1, single)};
    ASSERT_FALSE(history.store.context().save());

    for (const auto &entry : all)
        history.maintenance.removeLogEntry(*entry, true);
    LogTail log;
    history.maintenance.removeLogEntry(*all[0], true);
    EXPECT_TRUE(log.contains(QStringLiteral("[WARNING]: removeLogEntry() - LogEntry is already deleted, skipping")));
    EXPECT_TRUE(QFileInfo::exists(shared));
    EXPECT_TRUE(QFileInfo::exists(single));
    EXPECT_EQ(history.storedMessages().size(), 3);

    // The commit fails while another connection holds the write lock: the files stay.
    auto other = SqliteDatabase::open(history.store.path);
    auto &locker = std::get<SqliteDatabase>(other);
    ASSERT_FALSE(locker.exec(QStringLiteral("BEGIN EXCLUSIVE")));
    EXPECT_FALSE(AppHelpers::cdSaveContext(&history.store.context(), QStringLiteral("wipe()")));
    EXPECT_TRUE(QFileInfo::exists(shared));
    EXPECT_TRUE(QFileInfo::exists(single));
    ASSERT_FALSE(locker.exec(QStringLiteral("ROLLBACK")));

    EXPECT_TRUE(AppHelpers::cdSaveContext(&history.store.context(), QStringLiteral("wipe()")));
    EXPECT_TRUE(history.storedMessages().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(shared));
    EXPECT_FALSE(QFileInfo::exists(single));
}

TEST(MaintenanceManager, RemovingOneOfTwoEntriesKeepsTheirSharedRecording)
{
    History history;
    const QString shared = history.file(QStringLiteral("shared.caf"));
    auto first = history.entry(QStringLiteral("first"), 1, shared);
    history.entry(QStringLiteral("second"), 1, shared);
    ASSERT_FALSE(history.store.context().save());
    history.maintenance.removeLogEntry(*first, false);
    EXPECT_EQ(history.storedMessages(), QStringList{"second"});
    EXPECT_TRUE(QFileInfo::exists(shared));
}
