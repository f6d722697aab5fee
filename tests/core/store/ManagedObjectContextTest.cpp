/*
 * Tests the ManagedObjectContext object layer over the store. It covers one shared object per row,
 * change tracking until save, rollback and refresh, and sorted or filtered fetches that merge
 * unsaved changes. It also covers background saves and batch deletes reaching the view context,
 * saves that fail as a whole, and deferred change signals. The helpers insert Substitution rows
 * and read their inputs back, so order and content can be compared as string lists.
 */
#include "StoreTestSupport.h"

#include "core/store/LogEntry.h"
#include "core/store/Substitution.h"
#include "core/store/UserShortcut.h"

#include <QSignalSpy>

namespace {
using Substitutions = std::vector<std::shared_ptr<Substitution>>;

// Expects the fetch to succeed and returns an empty list on error, so the caller's checks fail
// instead of throwing.
Substitutions fetchSubstitutions(ManagedObjectContext &context, FetchRequest request = Substitution::fetchRequest())
{
    auto result = context.fetch<Substitution>(request);
    EXPECT_TRUE(std::holds_alternative<Substitutions>(result));
    return std::holds_alternative<Substitutions>(result) ? std::get<Substitutions>(result) : Substitutions{};
}

QStringList inputsOf(const Substitutions &rows)
{
    QStringList inputs;
    for (const auto &row : rows)
        inputs << row->input().value_or(QStringLiteral("<none>"));
    return inputs;
}

std::shared_ptr<Substitution> addSubstitution(ManagedObjectContext &context, const QString &input)
{
    auto row = context.insertNewObject<Substitution>();
    row->setInput(input);
    row->setTimestamp(QDateTime::currentDateTime());
    return row;
}
} // namespace

TEST(ManagedObjectContext, ANewShortcutBindsNoKeyAndNoButton)
{
    TemporaryStore store;
    auto row = store.context().insertNewObject<UserShortcut>();
    // An unbound key and button are -1, not 0, and these values survive a save and reopen.
    EXPECT_EQ(row->modifierEventKeyCode(), -1);
    EXPECT_EQ(row->mouseEventMouseButton(), -1);
    EXPECT_EQ(row->order(), 0);
    EXPECT_TRUE(row->hold());
    ASSERT_FALSE(store.context().save());
    store.reopen();
    auto rows = std::get<std::vector<std::shared_ptr<UserShortcut>>>(store.context().fetch<UserShortcut>());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]->modifierEventKeyCode(), -1);
    EXPECT_EQ(rows[0]->mouseEventMouseButton(), -1);
}

TEST(ManagedObjectContext, OneObjectPerRowAndChangesTrackedUntilSaved)
{
    TemporaryStore store;
    auto &context = store.context();
    auto row = addSubstitution(context, QStringLiteral("a"));
    EXPECT_TRUE(row->isInserted());
    EXPECT_TRUE(context.hasChanges());
    ASSERT_FALSE(context.save());
    EXPECT_FALSE(context.hasChanges());
    // A saved object gets a permanent ID.
    EXPECT_FALSE(row->objectID().isTemporary());

    auto fetched = fetchSubstitutions(context);
    ASSERT_EQ(fetched.size(), 1u);
    // Fetching a registered row returns the same object, not a second one.
    EXPECT_EQ(fetched[0].get(), row.get());

    row->setOutput(QStringLiteral("b"));
    EXPECT_TRUE(row->isUpdated());
    ASSERT_EQ(context.updatedObjects().size(), 1u);
    row->setOutput(QStringLiteral("b")); // same value: no second entry
    EXPECT_EQ(context.updatedObjects().size(), 1u);
    ASSERT_FALSE(context.save());
    store.reopen();
    EXPECT_EQ(fetchSubstitutions(store.context())[0]->output(), QStringLiteral("b"));
}

TEST(ManagedObjectContext, DeleteRollbackAndRefresh)
{
    TemporaryStore store;
    auto &context = store.context();
    auto kept = addSubstitution(context, QStringLiteral("kept"));
    auto gone = addSubstitution(context, QStringLiteral("gone"));
    ASSERT_FALSE(context.save());

    // Unsaved work is forgotten by rollback.
    kept->setOutput(QStringLiteral("changed"));
    context.deleteObject(*gone);
    auto fresh = addSubstitution(context, QStringLiteral("fresh"));
    // rollback undoes all three changes: the update, the delete and the insert, whose object is
    // detached from the context.
    context.rollback();
    EXPECT_FALSE(context.hasChanges());
    EXPECT_FALSE(kept->output().has_value());
    EXPECT_FALSE(gone->isDeleted());
    EXPECT_EQ(fresh->managedObjectContext(), nullptr);
    EXPECT_EQ(inputsOf(fetchSubstitutions(context)), (QStringList{"kept", "gone"}));

    // refresh without merging drops the object's own changes, a pending delete included.
    kept->setOutput(QStringLiteral("x"));
    context.deleteObject(*gone);
    // refresh with merge false discards the object's unsaved change; on gone it also cancels the
    // pending delete.
    context.refresh(*kept, false);
    context.refresh(*gone, false);
    EXPECT_FALSE(context.hasChanges());

    context.deleteObject(*gone);
    ASSERT_FALSE(context.save());
    // Saving a delete detaches the object.
    EXPECT_EQ(gone->managedObjectContext(), nullptr);
    EXPECT_EQ(inputsOf(fetchSubstitutions(context)), QStringList{"kept"});

    // An object never saved simply leaves the context.
    auto draft = addSubstitution(context, QStringLiteral("draft"));
    // Deleting an inserted but unsaved object cancels the insert, leaving nothing to save.
    context.deleteObject(*draft);
    EXPECT_FALSE(context.hasChanges());
}

TEST(ManagedObjectContext, FetchesSortFilterAndIncludeUnsavedChanges)
{
    TemporaryStore store;
    auto &context = store.context();
    const QStringList inputs{"c", "a", "b", "d"};
    std::vector<std::shared_ptr<Substitution>> rows;
    for (const auto &input : inputs)
        rows.push_back(addSubstitution(context, input));
    ASSERT_FALSE(context.save());

    FetchRequest sorted = Substitution::fetchRequest();
    sorted.sortDescriptors = {{QStringLiteral("input"), true}};
    EXPECT_EQ(inputsOf(fetchSubstitutions(context, sorted)), (QStringList{"a", "b", "c", "d"}));
    sorted.sortDescriptors = {{QStringLiteral("input"), false}};
    // Sorted descending with limit 2, the fetch takes the top two: d, c.
    sorted.fetchLimit = 2;
    EXPECT_EQ(inputsOf(fetchSubstitutions(context, sorted)), (QStringList{"d", "c"}));

    // Unsaved: "a" deleted, "b" renamed to "z", "e" inserted.
    context.deleteObject(*rows[1]);
    rows[2]->setInput(QStringLiteral("z"));
    addSubstitution(context, QStringLiteral("e"));
    sorted.sortDescriptors = {{QStringLiteral("input"), true}};
    sorted.fetchLimit = 0;
    // Pending changes are merged into the result: a is gone, b shows as z and e appears.
    EXPECT_EQ(inputsOf(fetchSubstitutions(context, sorted)), (QStringList{"c", "d", "e", "z"}));
    FetchRequest onlyB = Substitution::fetchRequest();
    onlyB.predicates = {FetchPredicate::equal(QStringLiteral("input"), QStringLiteral("b"))};
    // The unsaved rename hides b from the filtered fetch; excluding pending changes finds the
    // saved row again.
    EXPECT_TRUE(fetchSubstitutions(context, onlyB).empty());
    onlyB.includesPendingChanges = false;
    EXPECT_EQ(fetchSubstitutions(context, onlyB).size(), 1u);
    EXPECT_EQ(std::get<qint64>(context.count(Substitution::fetchRequest())), 4);

    // Equal sort keys keep creation order.
    FetchRequest byBlank = Substitution::fetchRequest();
    byBlank.sortDescriptors = {{QStringLiteral("isBlankNew"), true}};
    // All isBlankNew values are equal, so ties fall back to creation order: c, b (now z), d, e.
    EXPECT_EQ(inputsOf(fetchSubstitutions(context, byBlank)), (QStringList{"c", "z", "d", "e"}));
}

TEST(ManagedObjectContext, SavesOfABackgroundContextReachTheViewContext)
{
    TemporaryStore store;
    auto &view = store.context();
    auto stays = addSubstitution(view, QStringLiteral("stays"));
    auto goes = addSubstitution(view, QStringLiteral("goes"));
    ASSERT_FALSE(view.save());
    stays->setOutput(QStringLiteral("mine")); // unsaved here: must win over the other save

    // A background context holds its own objects for the same rows.
    auto background = store.persistence->newBackgroundContext();
    auto there = fetchSubstitutions(*background);
    ASSERT_EQ(there.size(), 2u);
    // there[0] is the row behind stays, but it is a different object.
    EXPECT_NE(there[0].get(), stays.get());
    there[0]->setOutput(QStringLiteral("theirs"));
    there[0]->setIsBlankNew(true);
    background->deleteObject(*there[1]);
    ASSERT_FALSE(background->save());

    EXPECT_TRUE(goes->isDeleted());
    EXPECT_EQ(goes->managedObjectContext(), nullptr);
    // After the background save the view drops its deleted row. For stays, the view's unsaved
    // output wins, while the untouched isBlankNew takes the saved value.
    EXPECT_EQ(stays->output(), QStringLiteral("mine"));
    EXPECT_TRUE(stays->isBlankNew());
    ASSERT_FALSE(view.save());
    store.reopen();
    auto rows = fetchSubstitutions(store.context());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]->output(), QStringLiteral("mine"));
    EXPECT_TRUE(rows[0]->isBlankNew());
}

TEST(ManagedObjectContext, BatchDeleteRemovesRowsWithoutLoadingThemAndEveryContextForgetsThem)
{
    TemporaryStore store;
    auto &view = store.context();
    auto keep = addSubstitution(view, QStringLiteral("keep"));
    auto drop = addSubstitution(view, QStringLiteral("drop"));
    drop->setOutput(QStringLiteral("out"));
    ASSERT_FALSE(view.save());
    drop->setIsBlankNew(true); // unsaved change on a row that goes
    view.deleteObject(*keep);  // and a pending delete that stays pending

    auto background = store.persistence->newBackgroundContext();
    FetchRequest request = Substitution::fetchRequest();
    request.predicates = {FetchPredicate::equal(QStringLiteral("input"), QStringLiteral("drop"))};
    // Deletes the matching rows in the store directly and returns their keys plus the requested
    // column; for drop that column holds "out".
    auto result = background->executeBatchDelete(request, QStringLiteral("output"));
    ASSERT_TRUE(std::holds_alternative<BatchDeleteResult>(result));
    EXPECT_EQ(std::get<BatchDeleteResult>(result).primaryKeys.size(), 1u);
    EXPECT_EQ(std::get<BatchDeleteResult>(result).returnedValues, QStringList{"out"});
    // The view's drop object is deleted and detached despite its unsaved change, while the
    // unrelated pending delete of keep survives.
    EXPECT_TRUE(drop->isDeleted());
    EXPECT_EQ(drop->managedObjectContext(), nullptr);
    EXPECT_TRUE(view.hasChanges()); // the delete of "keep"
    ASSERT_FALSE(view.save());
    EXPECT_TRUE(fetchSubstitutions(view).empty());
}

TEST(ManagedObjectContext, AFailedSaveWritesNothingKeepsTheChangesAndSkipsAfterSaveWork)
{
    TemporaryStore store;
    auto &context = store.context();
    addSubstitution(context, QStringLiteral("first"));
    auto bad = context.insertNewObject<LogEntry>();
    // Level 9 fails validation, so the whole save fails.
    bad->setLevel(9); // no such history level
    int ran = 0;
    context.runAfterNextSave([&] { ++ran; });
    auto error = context.save();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->details.size(), 1);
    EXPECT_EQ(ran, 0);
    EXPECT_EQ(context.insertedObjects().size(), 2u);
    // Nothing was written: the valid Substitution is not in the store, both inserts are still
    // pending, and the after-save action has not run.
    EXPECT_EQ(std::get<qint64>(store.persistence->store().countRows(Substitution::entityDescription(), {})), 0);

    bad->setLevel(4);
    // Once the entry is valid the save runs the queued action; the action is not kept for later
    // saves.
    EXPECT_FALSE(context.save());
    EXPECT_EQ(ran, 1);
    EXPECT_FALSE(context.save()); // nothing to save: the action ran once only
    EXPECT_EQ(ran, 1);
}

TEST(ManagedObjectContext, ChangesAreAnnouncedOnceLater)
{
    TemporaryStore store;
    QSignalSpy changed(&store.context(), &ManagedObjectContext::objectsDidChange);
    QSignalSpy saved(&store.context(), &ManagedObjectContext::didSave);
    addSubstitution(store.context(), QStringLiteral("a"));
    addSubstitution(store.context(), QStringLiteral("b"));
    // Inserts send no objectsDidChange signal at once; after the save, both are announced in a
    // single signal once the event loop runs, hence wait().
    EXPECT_EQ(changed.count(), 0);
    ASSERT_FALSE(store.context().save());
    EXPECT_EQ(saved.count(), 1);
    EXPECT_TRUE(changed.wait(1000));
    EXPECT_EQ(changed.count(), 1);
}
