/*
 * Tests for HotKeyEditorView, run against the store that SettingsFixture provides. Each test seeds
 * rows with addRow, builds a shown editor through the editor() helper and settles pending events.
 * It then checks the stored rows from rows() together with the editor's row views, title, drop
 * positions and one-time setup. The store is the state the editor and the assertions share: editor
 * actions write to it, and the checks read it back.
 */
#include "ui/settings/SettingsFixture.h"

#include "core/store/UserShortcut.h"
#include "input/KeyShortcutRecorder.h"
#include "ui/settings/HotKeyEditorView.h"
#include "ui/settings/RightClickFilter.h"
#include "ui/settings/UserShortcutView.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace {

class HotKeyEditorViewTest : public SettingsFixture {
protected:
    // Builds the editor over the fixture's environment, gives it a fixed size and shows it. It
    // then settles so that layout and queued work finish before a test reads geometry or rows. The
    // claim function goes to the editor unchanged and is empty by default.
    std::unique_ptr<HotKeyEditorView> editor(std::function<bool()> claim = {})
    {
        auto shown = std::make_unique<HotKeyEditorView>(environment(), std::move(claim));
        shown->resize(700, 500);
        shown->show();
        settle();
        return shown;
    }
    std::vector<int> orders() const
    {
        // Collects the order value of each stored row, in the sequence rows() returns.
        std::vector<int> values;
        for (const auto &row : rows())
            values.push_back(row->order());
        return values;
    }
};

TEST_F(HotKeyEditorViewTest, TitleCountsTheUnboundRowAndOnlyTheLastRowIsKept)
{
    addRow(QStringLiteral("recordAndTranscribe"), QStringLiteral("F5"), -1, -1, 0);
    addRow(QStringLiteral("showHistory"), QStringLiteral("F6"), -1, -1, 1);
    addRow(QStringLiteral("recordAndTranscribe"), QString(), -1, -1, 2);
    auto shown = editor();
    EXPECT_EQ(shown->titleLabel()->text(), QStringLiteral("Shortcuts (3)"));
    const auto views = shown->rowViews();
    ASSERT_EQ(views.size(), 3);
    // Bound rows get an enabled trash button, but the trailing unbound row does not, so the list
    // keeps its empty slot.
    EXPECT_TRUE(views[0]->trashButton()->isEnabled());
    EXPECT_FALSE(views[2]->trashButton()->isEnabled());

    // The unbound row's trash deletes nothing; another row's does, and the title follows.
    views[2]->trashButton()->click();
    settle();
    // Clicking a disabled Qt button emits nothing, so all three rows are still stored.
    EXPECT_EQ(rows().size(), 3u);
    views[0]->trashButton()->click();
    settle();
    EXPECT_EQ(rows().size(), 2u);
    EXPECT_EQ(shown->titleLabel()->text(), QStringLiteral("Shortcuts (2)"));
    EXPECT_EQ(shown->rowViews().size(), 2);
}

TEST_F(HotKeyEditorViewTest, MovingTheThirdRowToTheTopNumbersEveryRowAndAppendsAnUnboundRow)
{
    // Gaps and duplicates before the move.
    const int stored[] = {3, 3, 7, 9, 20};
    // The stored orders 3, 3, 7, 9 and 20 are renumbered by position after the move. Moving index
    // 2 to 0 gives made[2], made[0], made[1], made[3], made[4] with orders 0 to 4.
    std::vector<std::shared_ptr<UserShortcut>> made;
    for (int i = 0; i < 5; ++i)
        made.push_back(addRow(QStringLiteral("showHistory"), QStringLiteral("F%1").arg(i + 1), -1, -1, stored[i]));
    auto shown = editor();
    // The source is a list of row indices, and the destination is an insertion point among the
    // rows as they were before the move.
    shown->move({2}, 0);
    settle();
    const auto now = rows();
    ASSERT_EQ(now.size(), 6u) << "the last row has a binding, so an unbound row follows";
    EXPECT_EQ(now[0], made[2]);
    EXPECT_EQ(now[1], made[0]);
    EXPECT_EQ(now[2], made[1]);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(now[size_t(i)]->order(), i);
    EXPECT_FALSE(now[5]->shortcutString().value_or(QString()).size());
    // The move and the renumbering leave the context with no pending changes.
    EXPECT_FALSE(m_context->hasChanges());
    EXPECT_EQ(shown->rowViews().first()->shortcut(), made[2]);
    EXPECT_TRUE(newLog().contains(QStringLiteral("move() - source: [2], destination: 0")));

    // Down the list: the destination counts the rows before the move.
    shown->move({0}, 3);
    settle();
    // Before this move the list is made[2], made[0], made[1], made[3], made[4], unbound.
    // Destination 3 is just before made[3]. Once made[2] is taken out, that slot is index 2.
    EXPECT_EQ(rows()[2], made[2]);
}

TEST_F(HotKeyEditorViewTest, DropPositionFollowsTheRowCentres)
{
    for (int i = 0; i < 3; ++i)
        addRow(QStringLiteral("showHistory"), QStringLiteral("F%1").arg(i + 1), -1, -1, i);
    auto shown = editor();
    const auto views = shown->rowViews();
    // A point at the top of row 0 drops before it, giving 0. Row 1's bottom is past its centre, so
    // the drop goes after it, giving 2. A point 50 pixels under the third row maps to 3.
    EXPECT_EQ(shown->destinationForY(views[0]->geometry().top()), 0);
    EXPECT_EQ(shown->destinationForY(views[1]->geometry().bottom()), 2);
    EXPECT_EQ(shown->destinationForY(views[2]->geometry().bottom() + 50), 3);
}

TEST_F(HotKeyEditorViewTest, OneTimeSetupRunsOncePerProcess)
{
    addRow(QStringLiteral("recordAndTranscribe"), QStringLiteral("F5"));
    bool claimed = false;
    int claims = 0;
    // Counts every call and returns true only on the first, so exactly one editor can win the
    // claim.
    const auto claim = [&] {
        ++claims;
        if (claimed)
            return false;
        claimed = true;
        return true;
    };
    // The set-up's lasting effect: one right-click filter on the application (it outlives the editors).
    const auto filters = [] { return qApp->findChildren<RightClickFilter *>(Qt::FindDirectChildrenOnly).size(); };
    const auto filtersBefore = filters();
    auto first = editor(claim);
    // The one bound row is followed by an unbound row that the editor appends.
    EXPECT_EQ(rows().size(), 2u) << "the list ends with an unbound row";
    EXPECT_EQ(filters(), filtersBefore + 1);
    auto second = editor(claim);
    first->hide();
    first->show();
    settle();
    // The second editor and the re-show consult claim again, but each later call returns false.
    EXPECT_GE(claims, 2);
    EXPECT_EQ(filters(), filtersBefore + 1) << "a second editor and a second showing set up nothing again";
    EXPECT_EQ(rows().size(), 2u);
}

TEST_F(HotKeyEditorViewTest, RightPressesAreKeptFromWidgetsOnlyWhileRecording)
{
    // A filter built directly on the fixture's keyboard and mouse recorders, separate from any
    // filter the editor installs.
    RightClickFilter filter(*m_keyboard, *m_mouse);
    QPushButton button;
    const auto row = addRow(QStringLiteral("recordAndTranscribe"));
    auto shown = editor();
    QObject *recorder = shown->rowViews().first()->recorder();
    struct Case {
        bool mouse;
        bool key;
        bool buttonThrough;
    };
    // With neither recorder active, the button gets the press. When the mouse shortcut is being
    // recorded, or the next modifier is being recorded, the button is blocked. The row's recorder
    // widget is let through in every case.
    for (const Case c : {Case{false, false, true}, Case{true, false, false}, Case{false, true, false}}) {
        m_mouse->setRecordMouseShortcut(c.mouse);
        m_keyboard->setRecordNextModifier(c.key);
        EXPECT_EQ(filter.letsThrough(&button), c.buttonThrough);
        EXPECT_TRUE(filter.letsThrough(recorder)) << "the recorder records the press";
    }
    // Switches both recorders off again, the state the first case began from.
    m_mouse->setRecordMouseShortcut(false);
    m_keyboard->setRecordNextModifier(false);
    (void)row;
}

} // namespace
