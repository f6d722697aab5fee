/*
 * Tests for MigrationHelper, which turns a build string into a number and, on start, fills in the
 * category of stored shortcuts from their item id. Each test builds a TemporaryStore, clears the
 * defaults through Settings, and adds unsaved rows with addShortcut. It saves those rows, calls
 * checkAndMigrate with a running build, then checks the categories, the lastKnownBuild and
 * categoryMigrationDone keys, and the log lines. The tests cover which stored state leads to a
 * migration, which one only writes the marker, and which one writes nothing.
 */
#include "StoreTestSupport.h"

#include "core/UserDefaults.h"
#include "core/store/MigrationHelper.h"
#include "core/store/UserShortcut.h"

namespace {
// Gives each test an empty defaults domain. It clears the keys on construction so values left by
// an earlier test cannot steer checkAndMigrate, and it clears them again on destruction.
struct Settings {
    UserDefaults defaults{QStringLiteral("OrdellaTest"), QStringLiteral("Migration")};
    Settings() { defaults.clear(); }
    ~Settings() { defaults.clear(); }
};

// Inserts an unsaved shortcut with a fresh uuid and the AI action. The given item id may be absent
// or empty, and the category defaults to "none", so a test sees whether the migration overwrote
// it.
std::shared_ptr<UserShortcut> addShortcut(ManagedObjectContext &context, std::optional<QString> itemId,
                                          QString category = QStringLiteral("none"))
{
    auto row = context.insertNewObject<UserShortcut>();
    row->setUuid(QUuid::createUuid());
    row->setShortcutActionRawValue(QStringLiteral("recordAndProcessWithAI"));
    row->setIntelligenceActionItemIdString(itemId);
    row->setIntelligenceActionCategoryRawValue(category);
    return row;
}
} // namespace

TEST(MigrationHelper, BuildNumbersAreWholeDecimalNumbersElseZero)
{
    // A text must be a whole decimal number, optionally signed, that fits in an int, or the result
    // is 0. "99999999999" overflows, so it gives 0. A leading space, a second sign or a second
    // newline also give 0, yet one trailing newline is accepted: "12\n" gives 12.
    const std::pair<const char *, int> cases[] = {{"216", 216}, {"+7", 7},     {"-3", -3}, {"", 0},
                                                  {"1.2", 0},   {"12a", 0},    {" 12", 0}, {"99999999999", 0},
                                                  {"12\n", 12}, {"12\n\n", 0}, {"+", 0},   {"--1", 0}};
    for (const auto &[text, number] : cases)
        EXPECT_EQ(MigrationHelper::buildNumberFrom(QString::fromLatin1(text)), number) << text;
}

TEST(MigrationHelper, CategoriesFollowTheLanguageTable)
{
    TemporaryStore store;
    Settings settings;
    // A lowercase language code maps to "translation". The others get "action": uppercase "DE"
    // (even over a preset "translation"), a 32-digit hex id, a missing id and an empty id.
    auto translation = addShortcut(store.context(), QStringLiteral("de"));
    auto upperCase = addShortcut(store.context(), QStringLiteral("DE"), QStringLiteral("translation"));
    auto builtIn = addShortcut(store.context(), QStringLiteral("0123456789abcdef0123456789abcdef"));
    auto noItem = addShortcut(store.context(), std::nullopt);
    auto emptyItem = addShortcut(store.context(), QString(QLatin1String("")));
    // save() returns an error only on failure, so a false result means the rows reached the file
    // before the migration runs.
    ASSERT_FALSE(store.context().save());

    LogTail log;
    EXPECT_TRUE(MigrationHelper::checkAndMigrate(store.context(), settings.defaults, QStringLiteral("230")));
    EXPECT_EQ(translation->intelligenceActionCategoryRawValue(), QStringLiteral("translation"));
    EXPECT_EQ(upperCase->intelligenceActionCategoryRawValue(), QStringLiteral("action"));
    EXPECT_EQ(builtIn->intelligenceActionCategoryRawValue(), QStringLiteral("action"));
    EXPECT_EQ(noItem->intelligenceActionCategoryRawValue(), QStringLiteral("action"));
    EXPECT_EQ(emptyItem->intelligenceActionCategoryRawValue(), QStringLiteral("action"));
    // The migration saves its own edits, so no pending change is left in the context.
    EXPECT_FALSE(store.context().hasChanges());
    // No build was stored, so lastKnownBuild counted as 0 (see the log line) and is replaced by
    // the running build.
    EXPECT_EQ(settings.defaults.intValue(QStringLiteral("lastKnownBuild")), 230);
    EXPECT_TRUE(log.contains(QStringLiteral("checkAndMigrate() - currentBuild: 230) / lastKnownBuild: 0")));
    EXPECT_TRUE(log.contains(QStringLiteral("migratePre_build_216() - migrating shortcut with shortcutActionRawValue: "
                                            "recordAndProcessWithAI to .translation")));
}

TEST(MigrationHelper, RunsOncePerInstallationAndOnlyForDataOfOldBuilds)
{
    struct Case {
        std::optional<int> storedBuild;
        bool markedDone;
        const char *runningBuild;
        bool migrates;
        int storedAfter;
        bool writesSettings;
    };
    // The columns are the stored lastKnownBuild (absent means a fresh installation), whether
    // categoryMigrationDone is set, the running build text, whether the "fr" row becomes
    // "translation", the lastKnownBuild afterwards, and whether any key is written. For example,
    // with 215 stored and "230" running the row migrates, because 215 is below 216, and 230 is
    // stored. With 230 stored and "200" running nothing migrates, but 200 is stored.
    const Case cases[] = {
        {std::nullopt, false, "1", true, 1, true},  // fresh installation
        {std::nullopt, false, "x1", true, 0, true}, // unreadable build counts as 0
        {215, false, "230", true, 230, true},       // data of an old build
        {216, false, "230", false, 230, true},      // already migrated
        {1, true, "1", false, 1, false},            // an ordinary launch: nothing to write
        {1, false, "1", false, 1, true},            // migrated at an earlier start of this build: only marked
        {1, true, "2", false, 2, true},             // an update of this series migrates nothing again
        {1, false, "2", true, 2, true},             // an update from a build that never marked its run
        {230, false, "200", false, 200, true},      // an older build runs
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.runningBuild);
        TemporaryStore store;
        Settings settings;
        if (c.storedBuild)
            settings.defaults.setValue(QStringLiteral("lastKnownBuild"), *c.storedBuild);
        if (c.markedDone)
            settings.defaults.setValue(QStringLiteral("categoryMigrationDone"), true);
        auto row = addShortcut(store.context(), QStringLiteral("fr"), QStringLiteral("none"));
        ASSERT_FALSE(store.context().save());
        LogTail log;
        int writes = 0;
        // Counts every write to the defaults, so the ordinary-launch case can prove that
        // checkAndMigrate changed no key.
        QObject::connect(&settings.defaults, &UserDefaults::valueChanged, [&writes] { ++writes; });
        EXPECT_TRUE(
            MigrationHelper::checkAndMigrate(store.context(), settings.defaults, QString::fromLatin1(c.runningBuild)));
        EXPECT_EQ(writes > 0, c.writesSettings);
        EXPECT_EQ(row->intelligenceActionCategoryRawValue(),
                  c.migrates ? QStringLiteral("translation") : QStringLiteral("none"));
        // The "no migration needed" line is logged exactly when the row is left untouched.
        EXPECT_EQ(log.contains(QStringLiteral("checkAndMigrate() - no migration needed this time")), !c.migrates);
        EXPECT_EQ(settings.defaults.intValue(QStringLiteral("lastKnownBuild")), c.storedAfter);
    }
}

TEST(MigrationHelper, CategoriesSetAfterTheMigrationSurviveLaterStartsAndUpdates)
{
    TemporaryStore store;
    Settings settings;
    auto row = addShortcut(store.context(), QStringLiteral("0123456789abcdef0123456789abcdef"));
    ASSERT_FALSE(store.context().save());
    // Build "1" on empty defaults is a fresh installation, so the migration runs and sets the
    // built-in id to "action".
    EXPECT_TRUE(MigrationHelper::checkAndMigrate(store.context(), settings.defaults, QStringLiteral("1")));
    EXPECT_EQ(row->intelligenceActionCategoryRawValue(), QStringLiteral("action"));

    row->setIntelligenceActionCategoryRawValue(QStringLiteral("none"));
    ASSERT_FALSE(store.context().save());
    // Restarts of the same build, updates, and a repeated "3" must all leave the user's "none" in
    // place, since the marker or the stored build stops a second migration.
    for (const char *build : {"1", "2", "3", "3"}) {
        SCOPED_TRACE(build);
        EXPECT_TRUE(MigrationHelper::checkAndMigrate(store.context(), settings.defaults, QString::fromLatin1(build)));
        EXPECT_EQ(row->intelligenceActionCategoryRawValue(), QStringLiteral("none"));
    }
}

TEST(MigrationHelper, AMigrationWhoseSaveFailsIsNotMarkedDone)
{
    TemporaryStore store;
    Settings settings;
    auto row = addShortcut(store.context(), QStringLiteral("de"));
    ASSERT_FALSE(store.context().save());
    // The migration's own save fails from here on, while checkAndMigrate still reports true.
    row->setMouseEventMouseButton(-9); // makes every save of this context fail validation

    LogTail log;
    EXPECT_TRUE(MigrationHelper::checkAndMigrate(store.context(), settings.defaults, QStringLiteral("230")));
    // lastKnownBuild is written only after a successful save, so the next start retries.
    EXPECT_FALSE(settings.defaults.contains(QStringLiteral("lastKnownBuild")));
    EXPECT_TRUE(
        log.contains(QStringLiteral("checkAndMigrate() - migration not saved, it runs again at the next start")));

    row->setMouseEventMouseButton(-1);
    // Drops the unsaved edits of the failed run, so the retry starts from what the file holds.
    store.context().rollback();
    EXPECT_TRUE(MigrationHelper::checkAndMigrate(store.context(), settings.defaults, QStringLiteral("230")));
    EXPECT_EQ(settings.defaults.intValue(QStringLiteral("lastKnownBuild")), 230);
    // Reopening reads the row back from the file, which proves the retried migration was stored
    // and not only held in memory.
    store.reopen();
    auto rows = std::get<std::vector<std::shared_ptr<UserShortcut>>>(store.context().fetch<UserShortcut>());
    EXPECT_EQ(rows[0]->intelligenceActionCategoryRawValue(), QStringLiteral("translation"));
}
