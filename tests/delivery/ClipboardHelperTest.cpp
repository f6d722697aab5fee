/*
 * Exercises ClipboardHelper against fakes for the clipboard, key poster, selection owner, window
 * list and process table. Desk wires one helper to fresh fakes with a single active window, and
 * each case builds its own Desk, so no fake state carries over between cases. Selection reads
 * return at once, while copies finish through a callback, so the copy paths spin the Qt event loop
 * with QTest::qWaitFor until the result arrives.
 */
#include "transcription/delivery/ClipboardHelper.h"

#include "transcription/delivery/FrontmostAppClassifier.h"

#include "doubles/FakeClipboardAccess.h"
#include "doubles/FakeKeyChordPoster.h"
#include "doubles/FakeRunningApplications.h"
#include "doubles/FakeSelectionOwner.h"
#include "doubles/FakeWindowSystem.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

using Keysym = KeyChordPoster::Keysym;
using Holder = SelectionOwner::Holder;
// The chord the helper must post for an ordinary window, compared in this order against the first
// recorded post.
constexpr Keysym kControlL = 0xffe3;
constexpr Keysym kC = 0x63;

// The helper on doubles, with a window in front and short waits.
struct Desk {
    std::shared_ptr<FakeClipboardAccess> clipboard = std::make_shared<FakeClipboardAccess>();
    std::shared_ptr<FakeKeyChordPoster> keys = std::make_shared<FakeKeyChordPoster>();
    std::shared_ptr<FakeSelectionOwner> owner = std::make_shared<FakeSelectionOwner>();
    std::shared_ptr<FakeWindowSystem> windows = std::make_shared<FakeWindowSystem>();
    std::shared_ptr<FakeRunningApplications> processes = std::make_shared<FakeRunningApplications>();
    // Declared after the fakes because members initialize in declaration order and the helper
    // needs them to exist; the two waits are short so a stuck-key case ends well inside the 5 s
    // test timeout.
    ClipboardHelper helper{
        clipboard, keys,
        ClipboardHelper::FrontApplication{owner, std::make_shared<FrontmostAppClassifier>(windows, processes)}, 20ms,
        300ms};

    // Every Desk starts with an ordinary, non-terminal window in front, so tests only call front()
    // to change it.
    Desk() { front(QStringLiteral("mousepad"), QStringLiteral("mousepad")); }

    // Replaces the window list with one active window (id 1, pid 100) whose instance and class are
    // both wmClass, and names pid 100 after process; the pid map is inserted into, not cleared
    // first.
    void front(const QString &wmClass, const QString &process)
    {
        WindowSystem::WindowInfo info;
        info.id = 1;
        info.pid = 100;
        info.wmClassInstance = wmClass;
        info.wmClassName = wmClass;
        windows->windows.clear();
        windows->addWindow(info);
        windows->active = 1;
        processes->byPid.insert(100, process);
    }

    // Runs one copy and pumps events for up to 5 s; a timeout is a non-fatal failure that returns
    // an empty optional, which is why callers still assert on the result.
    std::optional<ClipboardHelper::CopyResult> copy()
    {
        std::optional<ClipboardHelper::CopyResult> result;
        helper.getStringWithCommandC([&](ClipboardHelper::CopyResult r) { result = r; });
        if (!QTest::qWaitFor([&] { return result.has_value(); }, 5000))
            ADD_FAILURE() << "the copy never finished";
        return result;
    }
};

// Only a selection of the application in front counts: the one a window in the background still
// holds is not what the user points at.
TEST(ClipboardHelper, TheSelectionIsReadOnlyWhenTheApplicationInFrontHoldsIt)
{
    struct Case {
        const char *what;
        Holder holder;
        std::optional<QString> primary;
        std::optional<QString> expected;
    };
    // Blanks come back as they are, but an empty string becomes nullopt, and a selection held by
    // another application is ignored even when it has text.
    const Case cases[] = {
        {"held by the application in front", Holder::activeApplication, QStringLiteral("front words"),
         QStringLiteral("front words")},
        {"blanks are a selection too", Holder::activeApplication, QStringLiteral("  "), QStringLiteral("  ")},
        {"an empty selection is none", Holder::activeApplication, QString(), std::nullopt},
        {"held by another application", Holder::otherApplication, QStringLiteral("background words"), std::nullopt},
        {"held by nobody", Holder::nobody, std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Desk desk;
        desk.owner->holder = c.holder;
        desk.clipboard->selection = c.primary;
        EXPECT_EQ(desk.helper.getSelectedTextFromFrontmostApp(), c.expected);
        // The owner is asked exactly once per read, in every row, including those that return
        // nothing.
        EXPECT_EQ(desk.owner->asked, 1);
    }
}

// Built without a FrontApplication, the helper can't tell who is in front: PRIMARY with text still
// reads as none, and a copy finishes with clipboardChanged false and no keystroke posted.
TEST(ClipboardHelper, WithoutTheApplicationInFrontNoSelectionIsReadAndNothingIsPosted)
{
    auto clipboard = std::make_shared<FakeClipboardAccess>();
    auto keys = std::make_shared<FakeKeyChordPoster>();
    ClipboardHelper helper(clipboard, keys, 20ms);
    clipboard->selection = QStringLiteral("someone's words");
    EXPECT_EQ(helper.getSelectedTextFromFrontmostApp(), std::nullopt);

    std::optional<ClipboardHelper::CopyResult> result;
    helper.getStringWithCommandC([&](ClipboardHelper::CopyResult r) { result = r; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 5000));
    EXPECT_FALSE(result->clipboardChanged);
    EXPECT_TRUE(keys->posted.empty());
}

// Posted while the shortcut's key is down, the keystroke would reach our own grab.
TEST(ClipboardHelper, TheCopyKeystrokeWaitsUntilTheShortcutIsLetGo)
{
    struct Case {
        const char *what;
        int heldPolls;
        int queries;
    };
    // heldPolls is how many key-state queries report a key still down and queries the expected
    // total: three held answers plus the one that sees the keys up give 4; a key that never comes
    // up stops at 15, which is 300 ms over 20 ms, the two waits Desk passes.
    const Case cases[] = {
        {"nothing held", 0, 1},
        {"let go after three looks", 3, 4},
        {"a key stuck down: copied after the bounded wait", 1000000, 15},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Desk desk;
        desk.keys->keyHeldPolls = c.heldPolls;
        std::optional<ClipboardHelper::CopyResult> result;
        desk.helper.getStringWithCommandC([&](ClipboardHelper::CopyResult r) { result = r; });
        // While a key is reported held, nothing may be posted by the time the call returns; the
        // post must come later, during the wait below.
        if (c.heldPolls > 0) {
            EXPECT_TRUE(desk.keys->posted.empty()) << "posted while a key was held";
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 5000));
        // Exactly one chord in every row, the stuck key included: the bounded wait ends in a copy,
        // not in skipping it.
        ASSERT_EQ(desk.keys->posted.size(), 1u);
        EXPECT_EQ(desk.keys->heldQueries, c.queries);
    }
}

// A terminal holds PRIMARY while anything is selected in it, so asked here it has nothing to copy,
// and its copy keys may interrupt the program running in it (xterm passes Control+Shift+C on as ^C).
TEST(ClipboardHelper, ATerminalGetsNoCopyKeystrokeAndTheClipboardsTextIsUsed)
{
    struct Case {
        const char *wmClass;
        const char *process;
        bool keystroke;
    };
    // keystroke marks rows that expect the copy chord; terminal rows expect neither a chord nor
    // any raw key event.
    const Case cases[] = {
        {"mousepad", "mousepad", true}, {"org.OrdellaE2ETarget", "python3", true},
        {"xterm", "xterm", false},      {"urxvt", "urxvt", false},
        {"st-256color", "st", false},   {"gnome-terminal-server", "gnome-terminal-server", false},
        {"konsole", "konsole", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.wmClass);
        Desk desk;
        // With nobody holding PRIMARY, the text can only come from the clipboard filled just
        // below.
        desk.owner->holder = Holder::nobody;
        desk.clipboard->userCopies(QStringLiteral("the user's clipboard"));
        desk.front(QString::fromLatin1(c.wmClass), QString::fromLatin1(c.process));
        const auto result = desk.copy();
        ASSERT_TRUE(result);
        if (c.keystroke) {
            ASSERT_EQ(desk.keys->posted.size(), 1u);
            EXPECT_EQ(desk.keys->posted[0], (std::vector<Keysym>{kControlL, kC}));
        } else {
            EXPECT_TRUE(desk.keys->posted.empty());
            EXPECT_TRUE(desk.keys->events.empty());
        }
        // Even where the chord is posted the clipboard stays as userCopies left it, so every row
        // expects that text with clipboardChanged false.
        EXPECT_FALSE(result->clipboardChanged);
        EXPECT_EQ(result->text, QStringLiteral("the user's clipboard"));
    }
}

} // namespace
