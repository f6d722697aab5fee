#include "core/store/LogEntry.h"
#include "core/store/PersistenceController.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Every context hears when another context on the same store writes, also about rows it never
// fetched (a list that shows only some rows must still follow the store).
TEST(StoreDidChange, EveryContextHearsSavesAndBatchDeletesOfAnyContext)
{
    QTemporaryDir dir;
    PersistenceController persistence(dir.filePath(QStringLiteral("Persistence.sqlite")));
    ManagedObjectContext &view = persistence.viewContext();
    auto other = persistence.newBackgroundContext();
    QSignalSpy heard(&view, &ManagedObjectContext::storeDidChange);

    auto entry = other->insertNewObject<LogEntry>();
    entry->setTimestamp(QDateTime::currentDateTime().addDays(-3));
    entry->setMessage(QStringLiteral("written elsewhere"));
    ASSERT_FALSE(other->save().has_value());
    ASSERT_TRUE(heard.wait(5000));
    EXPECT_EQ(heard.count(), 1);

    FetchRequest old = LogEntry::fetchRequest();
    old.predicates = {FetchPredicate::less(QStringLiteral("timestamp"), QDateTime::currentDateTime())};
    ASSERT_TRUE(std::holds_alternative<BatchDeleteResult>(other->executeBatchDelete(old)));
    ASSERT_TRUE(heard.wait(5000));
    EXPECT_EQ(heard.count(), 2);
}
