/*
 * Tests MaintenanceManager's history retention and entry removal, plus RecordingFolders. The
 * History fixture bundles a temporary store, a recordings folder named in the saveRecordingsFolder
 * setting, a second folder for the user's own files, and a MaintenanceManager bound to the store
 * and settings. The tests pin down the order the code keeps. Entries are deleted and saved first,
 * and a recording file is removed only after that save succeeds. A file is removed only when no
 * remaining entry uses it, it lies in a known recordings folder and its name is one the recorder
 * produces. A second database connection holding the write lock is used to make a save fail.
 */
#include "StoreTestSupport.h"

#include "core/AppConstants.h"
#include "core/UserDefaults.h"
#include "core/store/CdSaveContext.h"
#include "core/store/LogEntry.h"
#include "core/store/MaintenanceManager.h"
#include "core/store/RecordingFolders.h"

#include <QDir>
#include <QTemporaryDir>

namespace {
using Entries = std::vector<std::shared_ptr<LogEntry>>;

// Members are built in declaration order, so the store and defaults exist before maintenance is
// constructed from them.
struct History {
    TemporaryStore store;
    QTemporaryDir recordings;
    QTemporaryDir elsewhere; // a folder of the user's own files
    // Settings under their own test scope, cleared on construction and on destruction so that
    // values do not carry over between tests.
    UserDefaults defaults{QStringLiteral("OrdellaTest"), QStringLiteral("Maintenance")};
    MaintenanceManager maintenance{*store.persistence, defaults};

    History()
    {
        defaults.clear();
        // Stored as a file URL string, one of the two forms the setting may take.
        defaults.setValue(QStringLiteral("saveRecordingsFolder"), QUrl::fromLocalFile(recordings.path()).toString());
    }
    ~History() { defaults.clear(); }

    // Writes a small file into the recordings folder, or into folder when one is given, and
    // returns its path; the content is not real audio.
    QString file(const QString &name, QTemporaryDir *folder = nullptr)
    {
        const QString path = (folder ? folder : &recordings)->filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("audio");
        return path;
    }

    // Inserts an unsaved LogEntry. hoursAgo dates the timestamp that far in the past, and nullopt
    // leaves it unset; an empty path leaves fileURL unset.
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
        // Only saved rows are listed, so entries whose insert or delete is still unsaved do not
        // show their real state here.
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
    // Zero and negative retention both mean keep forever, and the warning names 0 in either case.
    for (int days : {0, -3}) {
        History history;
        // About 1000 days old, far beyond any retention period.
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
    // A fresh manager defaults to 365 days.
    EXPECT_EQ(history.maintenance.historyRetentionDays(), 365);
}

TEST(MaintenanceManager, CleanupRemovesOldEntriesAndTheirUnusedRecordings)
{
    History history;
    // Seven entries cover the cases: old, recent, undated, two sharing a file (one old, one
    // recent), an old one pointing outside the recordings folder, and an old one whose file does
    // not exist.
    const QString old = history.file(QStringLiteral("rec_old.caf"));
    const QString recent = history.file(QStringLiteral("rec_recent.caf"));
    const QString undated = history.file(QStringLiteral("rec_undated.caf"));
    const QString shared = history.file(QStringLiteral("rec_shared.caf"));
    const QString usersOwn = history.file(QStringLiteral("interview.mp3"), &history.elsewhere);
    const QString vanished = history.recordings.filePath(QStringLiteral("rec_vanished.caf"));
    auto oldEntry = history.entry(QStringLiteral("25h"), 25, old);
    history.entry(QStringLiteral("23h"), 23, recent);
    history.entry(QStringLiteral("undated"), std::nullopt, undated);
    history.entry(QStringLiteral("25h shared"), 25, shared);
    history.entry(QStringLiteral("1h shared"), 1, shared);
    history.entry(QStringLiteral("25h user's file"), 25, usersOwn);
    history.entry(QStringLiteral("25h vanished"), 25, vanished);
    ASSERT_FALSE(history.store.context().save());
    // With one day of retention the cutoff is 24 hours ago: the 25h entries go, the 23h and 1h
    // ones stay, and an entry with no timestamp is kept.
    history.maintenance.setHistoryRetentionDays(1);

    LogTail log;
    history.maintenance.historyCleanup();

    // Four entries are removed: 25h, 25h shared, 25h user's file and 25h vanished. Of their files
    // only rec_old.caf is deleted: the shared one is still in use, the user's file lies outside
    // the folder, and the vanished one does not exist.
    EXPECT_EQ(history.storedMessages(), (QStringList{"23h", "undated", "1h shared"}));
    EXPECT_FALSE(QFileInfo::exists(old));
    for (const QString &kept : {recent, undated, shared, usersOwn})
        EXPECT_TRUE(QFileInfo::exists(kept)) << kept.toStdString();
    // oldEntry lives in the view context; the cleanup's delete must reach it, so it is marked
    // deleted and detached.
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
    const QString old = history.file(QStringLiteral("rec_old.caf"));
    history.entry(QStringLiteral("old"), 48, old);
    ASSERT_FALSE(history.store.context().save());
    history.maintenance.setHistoryRetentionDays(1);
    // A second connection takes the write lock, so the cleanup's delete cannot commit.
    auto other = SqliteDatabase::open(history.store.path);
    auto &locker = std::get<SqliteDatabase>(other);
    ASSERT_FALSE(locker.exec(QStringLiteral("BEGIN IMMEDIATE")));
    LogTail log;
    history.maintenance.historyCleanup();
    // When the delete fails no file is removed, so disk and store still agree; after ROLLBACK a
    // second cleanup deletes both the entry and its file.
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
    // With nothing to remove no save is attempted, shown by the absence of any cdSaveContext() log
    // line.
    EXPECT_FALSE(log.contains(QStringLiteral("cdSaveContext()")));
}

TEST(MaintenanceManager, RemovingOneEntryDeletesItsRecordingAfterTheSave)
{
    History history;
    const QString recording = history.file(QStringLiteral("rec_one.caf"));
    auto entry = history.entry(QStringLiteral("one"), 1, recording);
    auto plain = history.entry(QStringLiteral("plain"), 1);
    ASSERT_FALSE(history.store.context().save());

    LogTail log;
    // With false the removal is saved inside the call, so the file is already gone when it
    // returns.
    history.maintenance.removeLogEntry(*entry, false);
    EXPECT_FALSE(QFileInfo::exists(recording));
    // An entry without a file is removed too; the log notes the missing URL.
    history.maintenance.removeLogEntry(*plain, false);
    EXPECT_TRUE(history.storedMessages().isEmpty());
    // The entry's ID is logged, but its message is not.
    EXPECT_TRUE(log.contains(QStringLiteral("[DEBUG]: removeLogEntry() - removing LogEntry with ID: "
                                            "x-ordella://Persistence/LogEntry/p1, message: <privatized>")));
    EXPECT_TRUE(log.contains(QStringLiteral("[DEBUG]: removeLogEntry() - no file URL for LogEntry: ")));
    EXPECT_TRUE(log.contains(QStringLiteral("[DEBUG]: removeLogEntry() - LogEntry deleted from context")));

    LogTail again;
    // Removing an entry that was already removed and saved fails, because it has left its context.
    history.maintenance.removeLogEntry(*entry, false);
    EXPECT_TRUE(again.contains(
        QStringLiteral("[ERROR]: removeLogEntry() - LogEntry has no managedObjectContext, cannot delete")));
}

TEST(MaintenanceManager, WipeAllRemovesSharedRecordingsOnlyOnceTheDeletesAreCommitted)
{
    History history;
    const QString shared = history.file(QStringLiteral("rec_shared.caf"));
    const QString single = history.file(QStringLiteral("rec_single.caf"));
    Entries all{history.entry(QStringLiteral("a"), 2, shared), history.entry(QStringLiteral("b"), 1, shared),
                history.entry(QStringLiteral("c"), 1, single)};
    ASSERT_FALSE(history.store.context().save());

    // With true the deletes are only staged: nothing is saved and no file is removed yet.
    for (const auto &entry : all)
        history.maintenance.removeLogEntry(*entry, true);
    LogTail log;
    // A second call on a staged delete is skipped with a warning.
    history.maintenance.removeLogEntry(*all[0], true);
    EXPECT_TRUE(log.contains(QStringLiteral("[WARNING]: removeLogEntry() - LogEntry is already deleted, skipping")));
    EXPECT_TRUE(QFileInfo::exists(shared));
    EXPECT_TRUE(QFileInfo::exists(single));
    EXPECT_EQ(history.storedMessages().size(), 3);

    // The commit fails while another connection holds the write lock: the files stay.
    auto other = SqliteDatabase::open(history.store.path);
    auto &locker = std::get<SqliteDatabase>(other);
    ASSERT_FALSE(locker.exec(QStringLiteral("BEGIN EXCLUSIVE")));
    // cdSaveContext returns false when the save fails, and the pending file removals must not run
    // then.
    EXPECT_FALSE(AppHelpers::cdSaveContext(&history.store.context(), QStringLiteral("wipe()")));
    EXPECT_TRUE(QFileInfo::exists(shared));
    EXPECT_TRUE(QFileInfo::exists(single));
    ASSERT_FALSE(locker.exec(QStringLiteral("ROLLBACK")));

    // Once the lock is released the same save succeeds, and only then do both files go, the shared
    // one included, since no entry uses it any more.
    EXPECT_TRUE(AppHelpers::cdSaveContext(&history.store.context(), QStringLiteral("wipe()")));
    EXPECT_TRUE(history.storedMessages().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(shared));
    EXPECT_FALSE(QFileInfo::exists(single));
}

TEST(MaintenanceManager, RemovingOneOfTwoEntriesKeepsTheirSharedRecording)
{
    History history;
    const QString shared = history.file(QStringLiteral("rec_shared.caf"));
    auto first = history.entry(QStringLiteral("first"), 1, shared);
    history.entry(QStringLiteral("second"), 1, shared);
    ASSERT_FALSE(history.store.context().save());
    // The second entry still uses the file, so it stays.
    history.maintenance.removeLogEntry(*first, false);
    EXPECT_EQ(history.storedMessages(), QStringList{"second"});
    EXPECT_TRUE(QFileInfo::exists(shared));
}

// The folder a recording was written to stays a recordings folder after the user picks another one,
// whichever form the setting has; in any of them only files our recorders named are ever removed.
TEST(MaintenanceManager, RecordingsInEveryUsedFolderGoWithTheirEntriesButTheUsersFilesStay)
{
    struct Case {
        const char *name;
        bool plainPath; // the setting as a plain path instead of a file URL
        bool cleanup;   // removed by the retention instead of one by one
    };
    const Case cases[] = {
        {"url, single", false, false},
        {"plain path, single", true, false},
        {"url, retention", false, true},
        {"plain path, retention", true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        History history;
        QTemporaryDir later;
        const auto choose = [&](const QString &folder) {
            history.defaults.setValue(QStringLiteral("saveRecordingsFolder"),
                                      c.plainPath ? folder : QUrl::fromLocalFile(folder).toString());
        };
        choose(history.recordings.path());
        // The first folder is remembered explicitly, because the setting later moves away from it
        // and only this record keeps it a recordings folder.
        RecordingFolders::remember(history.defaults, history.recordings.path());
        const QString earlier = history.file(QStringLiteral("rec_20250101-101010-000.caf"));
        // A recorder name with a suffix such as _mic still counts as a recording, while
        // meeting.m4a in the same folder does not.
        const QString capture = history.file(QStringLiteral("rec_20250101-111111-000_mic.caf"));
        const QString usersOwn = history.file(QStringLiteral("meeting.m4a")); // picked in the Files window
        const QString current = history.file(QStringLiteral("rec_20250102-101010-000.caf"), &later);
        // A rec_ file in a folder never used for recordings is kept despite its name.
        const QString neverUsed = history.file(QStringLiteral("rec_20250103-101010-000.caf"), &history.elsewhere);
        Entries entries{history.entry(QStringLiteral("earlier"), 48, earlier),
                        history.entry(QStringLiteral("capture"), 48, capture),
                        history.entry(QStringLiteral("user's file"), 48, usersOwn),
                        history.entry(QStringLiteral("current"), 48, current),
                        history.entry(QStringLiteral("never used"), 48, neverUsed)};
        ASSERT_FALSE(history.store.context().save());
        // The setting now names later, so current's file sits in the current folder and recordings
        // is known only through remember().
        choose(later.path());

        LogTail log;
        if (c.cleanup) {
            history.maintenance.setHistoryRetentionDays(1);
            history.maintenance.historyCleanup();
        } else {
            for (const auto &entry : entries)
                history.maintenance.removeLogEntry(*entry, false);
        }
        EXPECT_TRUE(history.storedMessages().isEmpty());
        for (const QString &gone : {earlier, capture, current})
            EXPECT_FALSE(QFileInfo::exists(gone)) << gone.toStdString();
        for (const QString &kept : {usersOwn, neverUsed})
            EXPECT_TRUE(QFileInfo::exists(kept)) << kept.toStdString();
        EXPECT_TRUE(log.contains(QStringLiteral("kept ") + usersOwn + QStringLiteral(": not a recording of ours")));
    }
}

TEST(RecordingFolders, KnowsTheCurrentTheDefaultAndEveryRememberedFolder)
{
    UserDefaults defaults{QStringLiteral("OrdellaTest"), QStringLiteral("RecordingFolders")};
    defaults.clear();
    const QString fallback = AppConstants::defaultRecordingsPath();
    // With nothing stored, the list holds only the default path.
    EXPECT_EQ(RecordingFolders::all(defaults), QStringList{fallback});

    int writes = 0;
    QObject::connect(&defaults, &UserDefaults::valueChanged, [&writes] { ++writes; });
    // A trailing slash is dropped, so the second call is a duplicate; the default, a relative path
    // and the root are not stored, leaving one write.
    RecordingFolders::remember(defaults, QStringLiteral("/data/first/"));
    RecordingFolders::remember(defaults, QStringLiteral("/data/first"));
    RecordingFolders::remember(defaults, fallback);
    RecordingFolders::remember(defaults, QStringLiteral("relative"));
    RecordingFolders::remember(defaults, QStringLiteral("/"));
    EXPECT_EQ(writes, 1); // only the new folder is written
    defaults.setValue(QStringLiteral("saveRecordingsFolder"), QStringLiteral("file:///data/second"));
    // The current setting comes first, decoded from its file URL, then the default, then the
    // remembered folders.
    EXPECT_EQ(RecordingFolders::all(defaults),
              (QStringList{QStringLiteral("/data/second"), fallback, QStringLiteral("/data/first")}));
    defaults.setValue(QStringLiteral("saveRecordingsFolder"), QStringLiteral("/data/first"));
    // A remembered folder that is also the current one is listed once.
    EXPECT_EQ(RecordingFolders::all(defaults), (QStringList{QStringLiteral("/data/first"), fallback}));
    defaults.clear();

    // The accepted names have a rec_ prefix, a timestamp and a .caf extension, optionally with a
    // suffix such as _sys; an empty stem, another extension or an upper-case prefix are rejected.
    const std::pair<const char *, bool> names[] = {
        {"rec_20250101-101010-000.caf", true},
        {"rec_20250101-101010-000_sys.caf", true},
        {"rec_.caf", false},
        {"interview.caf", false},
        {"rec_1.mp3", false},
        {"REC_1.caf", false},
    };
    for (const auto &[name, ours] : names)
        EXPECT_EQ(RecordingFolders::isRecordingFileName(QString::fromLatin1(name)), ours) << name;
}
