/*
 * Tests PersistenceController start-up. Reopening a store repairs shortcuts saved without a uuid,
 * saves the repair, logs it once, and finds nothing to repair on the next start. A controller
 * built with true keeps its store in memory yet still saves and counts rows.
 */
#include "StoreTestSupport.h"

#include "core/store/UserShortcut.h"

TEST(PersistenceController, StartUpGivesEveryShortcutWithoutIdentifierANewOne)
{
    TemporaryStore store;
    // Only the first of the three rows gets a uuid, so two rows need repair.
    for (int i = 0; i < 3; ++i)
        store.context().insertNewObject<UserShortcut>()->setUuid(i == 0 ? std::optional(QUuid::createUuid())
                                                                        : std::nullopt);
    ASSERT_FALSE(store.context().save());
    const auto keptUuid =
        std::get<std::vector<std::shared_ptr<UserShortcut>>>(store.context().fetch<UserShortcut>())[0]->uuid();

    LogTail log;
    // The repair runs when the controller starts, not at fetch time.
    store.reopen();
    auto rows = std::get<std::vector<std::shared_ptr<UserShortcut>>>(store.context().fetch<UserShortcut>());
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0]->uuid(), keptUuid);
    EXPECT_TRUE(rows[1]->uuid() && rows[2]->uuid() && rows[1]->uuid() != rows[2]->uuid());
    EXPECT_FALSE(store.context().hasChanges()); // saved directly
    EXPECT_EQ(log.count(QStringLiteral("[WARNING]: validateAndRepairUserShortcuts() - Found UserShortcut with nil "
                                       "UUID, assigned new UUID")),
              2);
    EXPECT_EQ(log.count(QStringLiteral("[INFO]: validateAndRepairUserShortcuts() - Repaired 2 UserShortcut(s) with "
                                       "nil UUID")),
              1);

    // The second start finds every uuid set, so it writes no repair log line.
    LogTail second;
    store.reopen();
    EXPECT_FALSE(second.contains(QStringLiteral("validateAndRepairUserShortcuts()")));
}

TEST(PersistenceController, InMemoryStoreWritesNoFile)
{
    // true asks for an in-memory store; saves and counts still go through it.
    PersistenceController persistence(true);
    EXPECT_TRUE(persistence.store().isInMemory());
    persistence.viewContext().insertNewObject<UserShortcut>();
    EXPECT_FALSE(persistence.viewContext().save());
    EXPECT_EQ(std::get<qint64>(persistence.viewContext().count(UserShortcut::fetchRequest())), 1);
}
