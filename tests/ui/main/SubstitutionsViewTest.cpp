/*
 * Tests the substitutions table: the sort rules, the example rows seeded into an empty store, and
 * the single trailing blank row. They also cover saving on each edit and the live test field that
 * applies the rules. The fixture opens a SQLite store in a temporary directory, clears the
 * defaults, and seeds rows through the view context, saving them. onDisk opens a second controller
 * on the same file so that only saved data is seen. Sort cases call SubstitutionsSort directly.
 * The other tests build the view with makeView and drive it through model setData, the header sort
 * buttons and the test line edits. The sort order is shared between steps through the
 * "subSortOrder" default.
 */
#include "ui/main/SubstitutionsView.h"

#include "core/AppConstants.h"
#include "core/UserDefaults.h"
#include "core/store/PersistenceController.h"
#include "core/store/Substitution.h"
#include "ui/main/SubstitutionsModel.h"
#include "ui/main/SubstitutionsSort.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>

namespace {

// blank marks the row as the table's trailing blank row (isBlankNew).
struct Row {
    const char *input; // nullptr: no input stored
    const char *output;
    bool blank = false;
};

class SubstitutionsFixture : public ::testing::Test {
protected:
    // The defaults live under a fixed organisation and application name, so they are cleared here
    // or an order stored by one test would sort the next.
    void SetUp() override { defaults.clear(); }

    QString storePath() const { return dir.filePath(QStringLiteral("Persistence.sqlite")); }

    // Each row gets the current time as its timestamp. save() returning an empty optional means
    // success, and the assertion requires it.
    void store(std::initializer_list<Row> rows)
    {
        for (const Row &row : rows) {
            auto substitution = context().insertNewObject<Substitution>();
            if (row.input)
                substitution->setInput(QString::fromUtf8(row.input));
            substitution->setOutput(QString::fromUtf8(row.output));
            substitution->setIsBlankNew(row.blank);
            substitution->setTimestamp(QDateTime::currentDateTime());
        }
        ASSERT_FALSE(context().save().has_value());
    }

    // std::get throws std::bad_variant_access if the fetch result holds its other alternative.
    std::vector<std::shared_ptr<Substitution>> stored()
    {
        return std::get<std::vector<std::shared_ptr<Substitution>>>(context().fetch<Substitution>());
    }

    // What another process would read from the file now.
    std::vector<std::pair<QString, bool>> onDisk() const
    {
        // A separate controller on the same file sees only what the view's context has saved.
        PersistenceController other(storePath());
        std::vector<std::pair<QString, bool>> rows;
        auto fetched = other.viewContext().fetch<Substitution>();
        for (const auto &row : std::get<std::vector<std::shared_ptr<Substitution>>>(fetched))
            rows.emplace_back(row->input().value_or(QString()) + u'→' + row->output().value_or(QString()),
                              row->isBlankNew());
        return rows;
    }

    static QStringList outputs(const std::vector<std::shared_ptr<Substitution>> &rows)
    {
        QStringList list;
        for (const auto &row : rows)
            list.append(row->isBlankNew() ? QStringLiteral("<blank>") : row->output().value_or(QString()));
        return list;
    }

    QStringList shownOutputs() { return outputs(view->model()->sortedSubstitutions()); }

    // The view as the main window shows it: appeared, with its deferred updates run.
    void makeView()
    {
        view = std::make_unique<SubstitutionsView>(context(), defaults);
        // Example seeding and the first sort happen on appearing. The event loop is then run once
        // so queued work also finishes before the test looks.
        view->appear();
        QCoreApplication::processEvents();
    }

    void edit(int row, int column, const QString &text)
    {
        auto *model = view->model();
        // Goes through setData, the same entry point an editor's commit uses; the test stops if
        // the model refuses the value.
        ASSERT_TRUE(model->setData(model->index(row, column), text, Qt::EditRole));
    }

    ManagedObjectContext &context() { return persistence.viewContext(); }

    QTemporaryDir dir;
    // Relies on dir being declared above: members are built in declaration order, so the temporary
    // directory exists when storePath() is called here.
    PersistenceController persistence{storePath()};
    UserDefaults defaults{QStringLiteral("Ordella"), QStringLiteral("SubstitutionsViewTest")};
    // Tests reset the view before deleting stored rows, then build a new one.
    std::unique_ptr<SubstitutionsView> view;
};

// ---- sort order ----

struct SortCase {
    const char *name;
    std::vector<Row> rows;
    bool byInput;
    SortOrder order;
    QStringList expected; // outputs in display order
};

class SubstitutionsSortTest : public SubstitutionsFixture, public ::testing::WithParamInterface<SortCase> {};

TEST_P(SubstitutionsSortTest, OrdersRowsWithTheBlankRowLast)
{
    const SortCase &c = GetParam();
    // Each row is stored with its own save, so the store's order, which ties and SortOrder::none
    // keep, is the order listed in the case.
    for (const Row &row : c.rows)
        store({row});
    // A static function taking the rows, whether to sort by input or by output, and the order.
    const auto sorted = SubstitutionsSort::sorted(stored(), c.byInput, c.order);
    EXPECT_EQ(outputs(sorted), c.expected) << c.name;
}

// Keys compare by code point after normalisation, not by locale. "B" (0x42) comes before "a"
// (0x61), while composed and decomposed é are equal. U+FF5A is below U+1D49C, but in UTF-16 the
// latter starts with 0xD835, which would put it first. A missing input sorts like an empty one.
// The blank row ends last in every order, even when stored first under none.
INSTANTIATE_TEST_SUITE_P(
    Cases, SubstitutionsSortTest,
    ::testing::Values(SortCase{"upper-case ASCII before lower-case",
                               {{"b", "b"}, {"B", "B"}, {"a", "a"}, {"A", "A"}},
                               true,
                               SortOrder::ascend,
                               {"A", "B", "a", "b"}},
                      SortCase{"composed and decomposed é are equal and keep the store's order",
                               {{"\xC3\xA9", "composed"}, {"e\xCC\x81", "decomposed"}, {"f", "f"}, {"d", "d"}},
                               true,
                               SortOrder::ascend,
                               {"d", "f", "composed", "decomposed"}},
                      SortCase{"ties keep the store's order descending too",
                               {{"\xC3\xA9", "composed"}, {"e\xCC\x81", "decomposed"}, {"d", "d"}},
                               true,
                               SortOrder::descend,
                               {"composed", "decomposed", "d"}},
                      SortCase{"U+1D49C after U+FF5A (UTF-16 order would swap them)",
                               {{"\xF0\x9D\x92\x9C", "script A"}, {"\xEF\xBD\x9A", "fullwidth z"}},
                               true,
                               SortOrder::ascend,
                               {"fullwidth z", "script A"}},
                      SortCase{"no input sorts as empty, first ascending",
                               {{"b", "b"}, {nullptr, "none", true}, {nullptr, "empty"}, {"a", "a"}},
                               true,
                               SortOrder::ascend,
                               {"empty", "a", "b", "<blank>"}},
                      SortCase{"empty input last before the blank row descending",
                               {{"b", "b"}, {"", "", true}, {"", "empty"}, {"a", "a"}},
                               true,
                               SortOrder::descend,
                               {"b", "a", "empty", "<blank>"}},
                      SortCase{"none keeps the store's order, blank row last",
                               {{"", "", true}, {"b", "b"}, {"a", "a"}},
                               true,
                               SortOrder::none,
                               {"b", "a", "<blank>"}},
                      SortCase{"by output",
                               {{"a", "z"}, {"", "", true}, {"b", "Y"}, {"c", "x"}},
                               false,
                               SortOrder::ascend,
                               {"Y", "x", "z", "<blank>"}}),
    [](const auto &info) { return "Case" + std::to_string(info.index); });

// Only the exact texts "none" and "descend" are recognised, so "Descend" and an empty text both
// read as ascending. Taps cycle none → ascend → descend → none. keyLess puts "Z" (0x5A) before "a"
// (0x61) and treats composed and decomposed é as equal in both directions.
TEST(SubstitutionsSortOrderTest, StoredTextsAndTheTapCycle)
{
    EXPECT_EQ(SubstitutionsSort::sortOrderFromStored(QStringLiteral("none")), SortOrder::none);
    EXPECT_EQ(SubstitutionsSort::sortOrderFromStored(QStringLiteral("descend")), SortOrder::descend);
    EXPECT_EQ(SubstitutionsSort::sortOrderFromStored(QStringLiteral("Descend")), SortOrder::ascend);
    EXPECT_EQ(SubstitutionsSort::sortOrderFromStored(QString()), SortOrder::ascend);
    EXPECT_EQ(SubstitutionsSort::nextSortOrder(SortOrder::none), SortOrder::ascend);
    EXPECT_EQ(SubstitutionsSort::nextSortOrder(SortOrder::ascend), SortOrder::descend);
    EXPECT_EQ(SubstitutionsSort::nextSortOrder(SortOrder::descend), SortOrder::none);
    EXPECT_TRUE(SubstitutionsSort::keyLess(QStringLiteral("Z"), QStringLiteral("a")));
    EXPECT_FALSE(SubstitutionsSort::keyLess(QStringLiteral(u"\u00e9"), QStringLiteral(u"e\u0301")));
    EXPECT_FALSE(SubstitutionsSort::keyLess(QStringLiteral(u"e\u0301"), QStringLiteral(u"\u00e9")));
}

// ---- appearance ----

using SubstitutionsViewTest = SubstitutionsFixture;

TEST_F(SubstitutionsViewTest, AnEmptyStoreGetsTheExamplesAndOneBlankRowLast)
{
    // With nothing stored, the view seeds two example rules and a blank row, then saves all three:
    // exactly one row on disk is blank.
    makeView();
    EXPECT_EQ(shownOutputs(), (QStringList{QString(), QStringLiteral("Needed text"), QStringLiteral("<blank>")}));
    EXPECT_EQ(view->model()->sortedSubstitutions()[1]->input(), QStringLiteral("Some text wrong detected"));
    const auto rows = onDisk();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(std::count_if(rows.cbegin(), rows.cend(), [](const auto &row) { return row.second; }), 1);
    // Sorted by input, ascending, by default: the arrow and tooltip of the input column say so.
    EXPECT_EQ(view->sortInputButton()->toolTip(), AppConstants::localizedAscending());
    // The default is ascending by input, so only the input button reports a direction; the other
    // invites a tap.
    EXPECT_EQ(view->sortOutputButton()->toolTip(), AppConstants::localizedTapToSort());
    EXPECT_FALSE(view->sortInputButton()->icon().isNull());
    EXPECT_DOUBLE_EQ(view->headerOpacity(), 1.0);
}

TEST_F(SubstitutionsViewTest, ExamplesComeBackOnlyWhenNoOrdinaryRowIsStored)
{
    // A store holding only a blank row still counts as empty, and it gets the examples without a
    // second blank row.
    store({{"", "", true}});
    makeView();
    EXPECT_EQ(shownOutputs(), (QStringList{QString(), QStringLiteral("Needed text"), QStringLiteral("<blank>")}));

    view.reset();
    // Removes the example whose input is "..." and saves. The remaining example is an ordinary
    // row, so the rebuilt view adds nothing back.
    for (const auto &row : stored())
        if (!row->isBlankNew() && row->input() == QStringLiteral("..."))
            context().deleteObject(*row);
    ASSERT_FALSE(context().save().has_value());
    makeView();
    EXPECT_EQ(shownOutputs(), (QStringList{QStringLiteral("Needed text"), QStringLiteral("<blank>")}));
}

// ---- header taps ----

TEST_F(SubstitutionsViewTest, TapsCycleTheOrderAndAnotherColumnStartsAscending)
{
    // Inputs b, a, c have outputs 1, 3, 2. The default ascending-by-input order shows 3, 1, 2.
    // Input taps step through descend (c, b, a → 2, 1, 3), none (store order → 1, 3, 2) and ascend
    // again. A tap on the output column starts ascending (1, 2, 3), then descends (3, 2, 1). Going
    // back to input starts ascending rather than resuming, and the blank row stays last
    // throughout.
    store({{"b", "1"}, {"a", "3"}, {"c", "2"}, {"", "", true}});
    makeView();
    struct Step {
        QToolButton *button;
        const char *storedOrder;
        bool byInput;
        QStringList shown;
        QString inputTip;
        QString outputTip;
    };
    const QString asc = AppConstants::localizedAscending();
    const QString desc = AppConstants::localizedDescending();
    const QString tap = AppConstants::localizedTapToSort();
    const std::vector<Step> steps{
        {view->sortInputButton(), "descend", true, {"2", "1", "3", "<blank>"}, desc, tap},
        {view->sortInputButton(), "none", true, {"1", "3", "2", "<blank>"}, tap, tap},
        {view->sortInputButton(), "ascend", true, {"3", "1", "2", "<blank>"}, asc, tap},
        {view->sortOutputButton(), "ascend", false, {"1", "2", "3", "<blank>"}, tap, asc},
        {view->sortOutputButton(), "descend", false, {"3", "2", "1", "<blank>"}, tap, desc},
        {view->sortInputButton(), "ascend", true, {"3", "1", "2", "<blank>"}, asc, tap},
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        const Step &step = steps[i];
        step.button->click();
        QCoreApplication::processEvents();
        // One stored order is shared by both columns; subSortInput records which column it applies
        // to.
        EXPECT_EQ(defaults.stringValue(QStringLiteral("subSortOrder")), QLatin1String(step.storedOrder)) << i;
        EXPECT_EQ(view->model()->subSortInput(), step.byInput) << i;
        EXPECT_EQ(shownOutputs(), step.shown) << i;
        EXPECT_EQ(view->sortInputButton()->toolTip(), step.inputTip) << i;
        EXPECT_EQ(view->sortOutputButton()->toolTip(), step.outputTip) << i;
    }
}

TEST_F(SubstitutionsViewTest, EditsNeverMoveRowsAndTheNextTapReSortsInTheSameOrder)
{
    store({{"a", "1"}, {"b", "2"}, {"", "", true}});
    makeView();
    // After "a" becomes "z", the row would sort below "b", yet it stays on top. The model instead
    // marks its sort as disabled and the header is dimmed to half opacity.
    edit(0, SubstitutionsModel::inputColumn, QStringLiteral("z"));
    EXPECT_EQ(shownOutputs(), (QStringList{"1", "2", "<blank>"}));
    EXPECT_TRUE(view->model()->sortDisabled());
    EXPECT_DOUBLE_EQ(view->headerOpacity(), 0.5);

    view->sortInputButton()->click();
    QCoreApplication::processEvents();
    // The tap after an edit keeps ascending instead of moving to descending, and re-sorts: "z" now
    // follows "b", so outputs read 2, 1.
    EXPECT_EQ(defaults.stringValue(QStringLiteral("subSortOrder")), QStringLiteral("ascend"));
    EXPECT_EQ(shownOutputs(), (QStringList{"2", "1", "<blank>"}));
    EXPECT_DOUBLE_EQ(view->headerOpacity(), 1.0);
}

TEST_F(SubstitutionsViewTest, AnUnknownStoredOrderReadsAsAscending)
{
    // The stored text is unknown, so it reads as ascending. The tap then advances from ascending
    // to descending, which shows the parsed value drives the cycle.
    defaults.setValue(QStringLiteral("subSortOrder"), QStringLiteral("sideways"));
    store({{"b", "2"}, {"a", "1"}, {"", "", true}});
    makeView();
    EXPECT_EQ(shownOutputs(), (QStringList{"1", "2", "<blank>"}));
    EXPECT_EQ(view->sortInputButton()->toolTip(), AppConstants::localizedAscending());
    view->sortInputButton()->click();
    EXPECT_EQ(defaults.stringValue(QStringLiteral("subSortOrder")), QStringLiteral("descend"));
}

// ---- the blank row ----

TEST_F(SubstitutionsViewTest, TypingIntoTheBlankRowAddsANewBlankRow)
{
    // Runs once per editable column. Each pass deletes every stored row at its end, so both start
    // from the same two rows.
    for (const int column : {int(SubstitutionsModel::inputColumn), int(SubstitutionsModel::outputColumn)}) {
        store({{"a", "1"}, {"", "", true}});
        makeView();
        // Row 1 is the blank row, since the ordinary "a" row sorts above it. Typing turns it
        // ordinary, and a new blank row is appended and saved.
        edit(1, column, QStringLiteral("x"));
        const auto &rows = view->model()->sortedSubstitutions();
        ASSERT_EQ(rows.size(), 3u) << column;
        EXPECT_FALSE(rows[1]->isBlankNew());
        EXPECT_TRUE(rows[2]->isBlankNew());
        const auto disk = onDisk();
        EXPECT_EQ(disk.size(), 3u);
        EXPECT_EQ(std::count_if(disk.cbegin(), disk.cend(), [](const auto &row) { return row.second; }), 1);
        // Only the last row's trash button is disabled.
        auto *model = view->model();
        // The trash cell is enabled on every row but the blank one.
        EXPECT_TRUE(model->flags(model->index(1, SubstitutionsModel::trashColumn)) & Qt::ItemIsEnabled);
        EXPECT_FALSE(model->flags(model->index(2, SubstitutionsModel::trashColumn)) & Qt::ItemIsEnabled);
        view.reset();
        for (const auto &row : stored())
            context().deleteObject(*row);
        ASSERT_FALSE(context().save().has_value());
    }
}

TEST_F(SubstitutionsViewTest, ClearingTheLastOrdinaryRowMakesItTheBlankRow)
{
    store({{"a", "1"}, {"b", "2"}, {"", "", true}});
    makeView();
    const auto cleared = view->model()->sortedSubstitutions()[1];
    // Row 1 is the last ordinary row. Once both its fields are empty, that same object becomes the
    // blank row and the old blank row disappears, leaving two rows on disk.
    edit(1, SubstitutionsModel::inputColumn, QString());
    edit(1, SubstitutionsModel::outputColumn, QString());
    const auto &rows = view->model()->sortedSubstitutions();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1], cleared);
    EXPECT_TRUE(cleared->isBlankNew());
    EXPECT_EQ(onDisk(),
              (std::vector<std::pair<QString, bool>>{{QStringLiteral("a→1"), false}, {QStringLiteral("→"), true}}));
}

TEST_F(SubstitutionsViewTest, ClearingAnotherRowLeavesAnEmptyOrdinaryRowInPlace)
{
    store({{"a", "1"}, {"b", "2"}, {"", "", true}});
    makeView();
    // Row 0 is not the last ordinary row, so emptying it leaves an empty ordinary row and keeps
    // three rows.
    edit(0, SubstitutionsModel::inputColumn, QString());
    edit(0, SubstitutionsModel::outputColumn, QString());
    const auto &rows = view->model()->sortedSubstitutions();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_FALSE(rows[0]->isBlankNew());
    EXPECT_TRUE(rows[2]->isBlankNew());
    EXPECT_EQ(onDisk().size(), 3u);
}

// ---- the test field, deletion, typing ----

TEST_F(SubstitutionsViewTest, TheTestResultFollowsTheRulesAsTheyStand)
{
    // Starts from the seeded examples: row 0 with input "..." and an empty output, row 1 with the
    // sentence-case rule, and row 2 as the blank row.
    makeView();
    EXPECT_TRUE(view->testOutput()->isReadOnly());
    // The replacement takes the letter case of the words it replaces: a sentence-case match is lower case.
    view->testInput()->setText(QStringLiteral("Some text wrong detected"));
    EXPECT_EQ(view->testOutput()->text(), QStringLiteral("needed text"));
    view->testInput()->setText(QStringLiteral("Some Text Wrong Detected"));
    EXPECT_EQ(view->testOutput()->text(), QStringLiteral("Needed Text"));

    // A rule typed a moment ago applies at once; one with only a replacement is stored but changes nothing.
    view->testInput()->setText(QStringLiteral("hello from the emulator <b>x</b>"));
    // Typing into the blank row (row 2) makes it a rule and appends a new blank row at row 3.
    edit(2, SubstitutionsModel::inputColumn, QStringLiteral("emulator"));
    edit(2, SubstitutionsModel::outputColumn, QStringLiteral("peer"));
    EXPECT_EQ(view->testOutput()->text(), QStringLiteral("hello from the peer <b>x</b>"));
    // Giving the new blank row only an output makes it an ordinary row with no input. It is saved,
    // giving 5 rows on disk (two examples, the emulator rule, this row and a fresh blank row), but
    // the result stays the same.
    edit(3, SubstitutionsModel::outputColumn, QStringLiteral("boom"));
    EXPECT_EQ(view->testOutput()->text(), QStringLiteral("hello from the peer <b>x</b>"));
    EXPECT_EQ(onDisk().size(), 5u);

    // Deleting a row removes it from the list and the store and updates the result.
    view->model()->deleteSubstitution(2);
    EXPECT_EQ(view->testOutput()->text(), QStringLiteral("hello from the emulator <b>x</b>"));
    EXPECT_EQ(view->model()->rowCount(), 4);
    EXPECT_EQ(onDisk().size(), 4u);
    // The last row cannot be deleted.
    view->model()->deleteSubstitution(3);
    EXPECT_EQ(view->model()->rowCount(), 4);

    view->testInput()->clear();
    EXPECT_EQ(view->testOutput()->text(), QString());
}

TEST_F(SubstitutionsViewTest, EveryKeystrokeInARowIsSavedAndTheRowStaysPut)
{
    store({{"m", "1"}, {"", "", true}});
    makeView();
    view->resize(700, 500);
    view->show();
    QTableView *table = view->table();
    // Opens a real cell editor on the shown table; the editor is found as the table's child line
    // edit.
    table->edit(view->model()->index(0, SubstitutionsModel::inputColumn));
    auto *editor = table->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    // Moves the cursor to the end without selecting, so the keys append to "m".
    editor->end(false);
    QTest::keyClick(editor, Qt::Key_A);
    // onDisk reads the file, so this shows each keystroke is saved right away.
    EXPECT_EQ(onDisk().front().first, QStringLiteral("ma→1"));
    QTest::keyClicks(editor, QStringLiteral("zz"));
    EXPECT_EQ(onDisk().front().first, QStringLiteral("mazz→1"));
    EXPECT_EQ(editor->text(), QStringLiteral("mazz"));
    // A cursor still at 4 after the saves shows the editor was not recreated or reset while
    // typing. The half-opacity header shows the edit marked the sort as stale.
    EXPECT_EQ(editor->cursorPosition(), 4);
    EXPECT_EQ(shownOutputs(), (QStringList{"1", "<blank>"}));
    EXPECT_DOUBLE_EQ(view->headerOpacity(), 0.5);
}

} // namespace
