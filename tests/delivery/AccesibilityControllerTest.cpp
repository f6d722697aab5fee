/*
 * Drives the paste-delivery controller against doubles of the clipboard, key poster, text typer,
 * window system and process list, all assembled by the Desk fixture. Each test calls
 * injectTextViaPaste and then spins the event loop on the controller's signals: pasteKeystrokeSent
 * when the chord goes out, restoreFinished, whose boolean is false when the user put something
 * newer there meanwhile, and typingFinished for typed delivery. The doubles' counters and refusal
 * budgets show which chord each front application gets, that the clipboard and PRIMARY come back,
 * and that nothing is pasted when the text could not be placed. A final test covers
 * ClipboardHelper on its own.
 */
#include "transcription/delivery/AccesibilityController.h"

#include "transcription/delivery/ClipboardHelper.h"
#include "transcription/delivery/FrontmostAppClassifier.h"

#include "doubles/FakeClipboardAccess.h"
#include "doubles/FakeKeyChordPoster.h"
#include "doubles/FakeRunningApplications.h"
#include "doubles/FakeSelectionOwner.h"
#include "doubles/FakeTextTyper.h"
#include "doubles/FakeWindowSystem.h"

#include "core/UserDefaults.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

using Keysym = KeyChordPoster::Keysym;
// The expected chords are compared as ordered vectors of these keysyms.
constexpr Keysym kControlL = 0xffe3;
constexpr Keysym kShiftL = 0xffe1;
constexpr Keysym kV = 0x76;
constexpr Keysym kInsert = 0xff63;

// The controller on doubles, with short waits.
struct Desk {
    // Each double is shared, so the test reads what the controller did through it.
    std::shared_ptr<FakeClipboardAccess> clipboard = std::make_shared<FakeClipboardAccess>();
    std::shared_ptr<FakeKeyChordPoster> keys = std::make_shared<FakeKeyChordPoster>();
    std::shared_ptr<FakeTextTyper> typer = std::make_shared<FakeTextTyper>();
    std::shared_ptr<FakeWindowSystem> windows = std::make_shared<FakeWindowSystem>();
    std::shared_ptr<FakeRunningApplications> processes = std::make_shared<FakeRunningApplications>();
    // A named store of its own; the constructor clears it, so no setting from an earlier case
    // carries over.
    UserDefaults defaults{QStringLiteral("OrdellaTest"), QStringLiteral("DeliveryTest")};
    // The helper's 20 ms and the Timing values keep the controller's waits short, well inside the
    // 2 s and 5 s the tests wait for signals.
    AccesibilityController controller{std::make_shared<ClipboardHelper>(clipboard, keys, 20ms),
                                      keys,
                                      typer,
                                      std::make_shared<FrontmostAppClassifier>(windows, processes),
                                      defaults,
                                      AccesibilityController::Timing{60ms, 30ms, 5ms, 300ms}};
    // The spies attach at construction, so every emission from the first paste on is counted;
    // restored.at(0).at(0) is the first restore's boolean.
    QSignalSpy sent{&controller, &AccesibilityController::pasteKeystrokeSent};
    QSignalSpy restored{&controller, &AccesibilityController::restoreFinished};

    Desk()
    {
        defaults.clear();
        // Every desk starts with an ordinary editor in front, so a test that never calls front()
        // gets the plain Control+V path.
        front(QStringLiteral("mousepad"), QStringLiteral("mousepad"));
    }

    // Replaces the window list with a single window, id 1 and pid 100, and makes it active. Both
    // WM_CLASS fields get the same value, and pid 100 is entered in the fake process list under
    // `process`.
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

    // The user's clipboard: text, HTML and an image.
    void userClipboard()
    {
        // Three formats, so a restore that gave back only the text would fail expectUserClipboard.
        auto data = std::make_shared<QMimeData>();
        data->setText(QStringLiteral("user text"));
        data->setHtml(QStringLiteral("<b>user</b>"));
        data->setData(QStringLiteral("image/png"), QByteArray("\x89PNG\r\n", 6));
        clipboard->held = data;
    }
    void expectUserClipboard() const
    {
        // An ASSERT in a void helper returns only from the helper; the calling test carries on
        // after such a failure.
        ASSERT_TRUE(clipboard->held);
        EXPECT_EQ(clipboard->held->text(), QStringLiteral("user text"));
        EXPECT_EQ(clipboard->held->html(), QStringLiteral("<b>user</b>"));
        EXPECT_EQ(clipboard->held->data(QStringLiteral("image/png")), QByteArray("\x89PNG\r\n", 6));
    }
};

TEST(AccesibilityController, PastesAndGivesEveryFormatOfTheClipboardBack)
{
    Desk desk;
    desk.userClipboard();
    desk.controller.injectTextViaPaste(QStringLiteral("Hello, wörld – 你好 ✓"));
    // The text is on the clipboard at once; the keystroke follows from the event loop.
    EXPECT_EQ(desk.clipboard->text(), QStringLiteral("Hello, wörld – 你好 ✓"));
    EXPECT_TRUE(desk.keys->posted.empty());
    // The clipboard still holds the transcript when the chord is recorded, so the restore must
    // come after the keystroke.
    ASSERT_TRUE(desk.sent.wait(2000));
    ASSERT_EQ(desk.keys->posted.size(), 1u);
    EXPECT_EQ(desk.keys->posted[0], (std::vector<Keysym>{kControlL, kV}));
    EXPECT_EQ(desk.clipboard->text(), QStringLiteral("Hello, wörld – 你好 ✓"));

    ASSERT_TRUE(desk.restored.wait(2000));
    // True because nothing touched the clipboard between the paste and the restore.
    EXPECT_TRUE(desk.restored.at(0).at(0).toBool());
    desk.expectUserClipboard();
    // An ordinary window never gets the text typed.
    EXPECT_TRUE(desk.typer->typed().isEmpty());
}

// The shortcut that asked for the paste may still be held: its grab would swallow the keystroke.
TEST(AccesibilityController, ThePasteKeystrokeWaitsUntilTheShortcutIsLetGo)
{
    // heldPolls sets how many of the fake's key-state answers say a key is down; queries is how
    // many such questions the controller is expected to ask before the chord goes out.
    struct Case {
        const char *what;
        int heldPolls;
        int queries;
    };
    // With 0 the first answer already says released, so 1 query; with 3, three answers say down
    // and the fourth says released, so 4; with a key that never comes up, the controller stops
    // after 15 and pastes anyway.
    const Case cases[] = {
        {"nothing held", 0, 1},
        {"let go after three looks", 3, 4},
        {"a key stuck down: pasted after the bounded wait", 1000000, 15},
    };
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.what);
        Desk desk;
        desk.keys->keyHeldPolls = testCase.heldPolls;
        desk.controller.injectTextViaPaste(QStringLiteral("result"));
        // Five seconds here, since the stuck case sits through the whole bounded wait.
        ASSERT_TRUE(desk.sent.wait(5000));
        ASSERT_EQ(desk.keys->posted.size(), 1u);
        EXPECT_EQ(desk.keys->posted[0], (std::vector<Keysym>{kControlL, kV}));
        EXPECT_EQ(desk.keys->heldQueries, testCase.queries);
    }
}

// xterm, urxvt and Eterm read Control+Shift+V as ^V; their paste key, Shift+Insert, reads PRIMARY.
TEST(AccesibilityController, EachTerminalGetsThePasteKeystrokeItBinds)
{
    struct Case {
        const char *wmClass;
        const char *process;
        std::vector<Keysym> chord;
        // Whether the chord reads PRIMARY, so the text must be written there as well.
        bool viaSelection;
    };
    const Case cases[] = {
        {"st-256color", "st", {kControlL, kShiftL, kV}, false},
        {"gnome-terminal-server", "gnome-terminal-server", {kControlL, kShiftL, kV}, false},
        {"xterm", "xterm", {kShiftL, kInsert}, true},
        {"urxvt", "urxvt", {kShiftL, kInsert}, true},
        {"Eterm", "Eterm", {kShiftL, kInsert}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.wmClass);
        Desk desk;
        desk.userClipboard();
        // A user selection is set in every case, so a write to PRIMARY shows as a changed value
        // and its restore can be checked.
        desk.clipboard->selection = QStringLiteral("user selection");
        desk.front(QString::fromLatin1(c.wmClass), QString::fromLatin1(c.process));
        desk.controller.injectTextViaPaste(QStringLiteral("ls -l – ö ✓"));
        ASSERT_TRUE(desk.sent.wait(2000));
        ASSERT_EQ(desk.keys->posted.size(), 1u);
        EXPECT_EQ(desk.keys->posted[0], c.chord);
        // When the key goes out, whichever selection the terminal reads holds the text.
        EXPECT_EQ(desk.clipboard->text(), QStringLiteral("ls -l – ö ✓"));
        EXPECT_EQ(desk.clipboard->selection,
                  c.viaSelection ? QStringLiteral("ls -l – ö ✓") : QStringLiteral("user selection"));

        ASSERT_TRUE(desk.restored.wait(2000));
        EXPECT_TRUE(desk.restored.at(0).at(0).toBool());
        desk.expectUserClipboard();
        EXPECT_EQ(desk.clipboard->selection, QStringLiteral("user selection"));
        // Two PRIMARY writes for the Shift+Insert terminals, the text before the chord and the
        // user's selection after it; none for the others, whose PRIMARY is never touched.
        EXPECT_EQ(desk.clipboard->selectionWrites, c.viaSelection ? 2 : 0);
    }
}

// The PRIMARY selection comes back as the user left it, whatever the clipboard does.
TEST(AccesibilityController, ATerminalPastingPrimaryGetsTheUsersSelectionBack)
{
    struct Case {
        const char *what;
        std::optional<QString> before; // the user's selection
        bool copyTranscript;           // the clipboard keeps the text
        // Written after the chord has gone out but before the restore, as a selection made by the
        // user in between.
        std::optional<QString> selectedMeanwhile;
        std::optional<QString> after;
    };
    // With no selection before, the restore gives PRIMARY up rather than writing an empty string,
    // so after is nullopt too.
    const Case cases[] = {
        {"a selection", QStringLiteral("user selection"), false, std::nullopt, QStringLiteral("user selection")},
        {"nothing selected: ours is given up", std::nullopt, false, std::nullopt, std::nullopt},
        {"copyTranscript keeps the clipboard, not PRIMARY", QStringLiteral("user selection"), true, std::nullopt,
         QStringLiteral("user selection")},
        {"selected meanwhile: that stays", QStringLiteral("user selection"), false, QStringLiteral("newer"),
         QStringLiteral("newer")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Desk desk;
        desk.userClipboard();
        desk.defaults.setValue(QStringLiteral("copyTranscript"), c.copyTranscript);
        desk.clipboard->selection = c.before;
        desk.front(QStringLiteral("xterm"), QStringLiteral("xterm"));
        desk.controller.injectTextViaPaste(QStringLiteral("dictated"));
        ASSERT_TRUE(desk.sent.wait(2000));
        // Lands between pasteKeystrokeSent and restoreFinished, where the user's newer selection
        // must win over the saved one.
        if (c.selectedMeanwhile)
            desk.clipboard->selection = c.selectedMeanwhile;
        ASSERT_TRUE(desk.restored.wait(2000));
        // The restore reports false exactly in the case where something newer stood in PRIMARY.
        EXPECT_EQ(desk.restored.at(0).at(0).toBool(), !c.selectedMeanwhile);
        EXPECT_EQ(desk.clipboard->selection, c.after);
        // copyTranscript leaves the transcript on the clipboard, while PRIMARY still comes back as
        // before.
        if (c.copyTranscript)
            EXPECT_EQ(desk.clipboard->text(), QStringLiteral("dictated"));
        else
            desk.expectUserClipboard();
    }
}

TEST(AccesibilityController, ASecondPasteBeforeTheRestoreKeepsTheUsersSelection)
{
    // Into the terminal twice, and into the terminal and then an editor.
    for (const char *second : {"xterm", "mousepad"}) {
        SCOPED_TRACE(second);
        Desk desk;
        desk.userClipboard();
        desk.clipboard->selection = QStringLiteral("user selection");
        desk.front(QStringLiteral("xterm"), QStringLiteral("xterm"));
        desk.controller.injectTextViaPaste(QStringLiteral("first"));
        ASSERT_TRUE(desk.sent.wait(2000));
        // The front application changes between the pastes, so the second may take the plain
        // Control+V path while the first one's PRIMARY still waits to be restored.
        desk.front(QString::fromLatin1(second), QString::fromLatin1(second));
        desk.controller.injectTextViaPaste(QStringLiteral("second"));
        ASSERT_TRUE(desk.restored.wait(2000));
        // Gives a second, late restore time to happen: exactly one must, and it brings back the
        // user's content, not the first transcript.
        QTest::qWait(150);
        EXPECT_EQ(desk.restored.size(), 1);
        desk.expectUserClipboard();
        EXPECT_EQ(desk.clipboard->selection, QStringLiteral("user selection"));
    }
}

TEST(AccesibilityController, NeverPastesTheUsersSelectionInPlaceOfTheText)
{
    // PRIMARY is refused once: the next try is in time.
    {
        Desk desk;
        desk.clipboard->selection = QStringLiteral("user selection");
        // The fake rejects this many PRIMARY writes; one rejection is retried before the chord
        // goes out.
        desk.clipboard->refusedSelectionWrites = 1;
        desk.front(QStringLiteral("xterm"), QStringLiteral("xterm"));
        desk.controller.injectTextViaPaste(QStringLiteral("dictated"));
        ASSERT_TRUE(desk.sent.wait(2000));
        EXPECT_EQ(desk.keys->posted.size(), 1u);
        EXPECT_EQ(desk.clipboard->selection, QStringLiteral("dictated"));
    }
    // Refused every time: no keystroke, and the clipboard that did take the text is the user's again.
    {
        Desk desk;
        desk.userClipboard();
        desk.clipboard->selection = QStringLiteral("user selection");
        // More refusals than any retry outlasts: no chord is sent, and the restore still runs to
        // undo the clipboard write that did succeed.
        desk.clipboard->refusedSelectionWrites = 1000;
        desk.front(QStringLiteral("xterm"), QStringLiteral("xterm"));
        desk.controller.injectTextViaPaste(QStringLiteral("dictated"));
        ASSERT_TRUE(desk.restored.wait(2000));
        EXPECT_EQ(desk.sent.size(), 0);
        EXPECT_TRUE(desk.keys->posted.empty());
        desk.expectUserClipboard();
        EXPECT_EQ(desk.clipboard->selection, QStringLiteral("user selection"));
    }
}

TEST(AccesibilityController, RemoteDesktopClientsGetTheRawControlVWhileTheSettingIsOn)
{
    struct Case {
        QVariant setting; // invalid: not stored
        bool raw;
    };
    // Unset and true mean on; false, as a bool or the string "false", means off; 42 is no yes/no
    // value and counts as on.
    const Case cases[] = {
        {QVariant(), true},       {QVariant(true), true}, {QVariant(QStringLiteral("false")), false},
        {QVariant(false), false}, {QVariant(42), true}, // not a yes/no value: on
    };
    for (const Case &c : cases) {
        Desk desk;
        desk.front(QStringLiteral("org.remmina.Remmina"), QStringLiteral("remmina"));
        if (c.setting.isValid())
            desk.defaults.setValue(QStringLiteral("pasteCtrlVForRemoteDesktop"), c.setting);
        desk.controller.injectTextViaPaste(QStringLiteral("text"));
        ASSERT_TRUE(desk.sent.wait(2000));
        if (c.raw) {
            // The raw path sends separate press and release events instead of one posted chord.
            EXPECT_TRUE(desk.keys->posted.empty());
            ASSERT_EQ(desk.keys->events.size(), 4u);
            // Control goes down before V and comes up after it, so V arrives with Control held.
            const std::pair<Keysym, bool> expected[] = {{kControlL, true}, {kV, true}, {kV, false}, {kControlL, false}};
            for (std::size_t i = 0; i < 4; ++i) {
                EXPECT_EQ(desk.keys->events[i].keysym, expected[i].first);
                EXPECT_EQ(desk.keys->events[i].pressed, expected[i].second);
            }
        } else {
            EXPECT_TRUE(desk.keys->events.empty());
            ASSERT_EQ(desk.keys->posted.size(), 1u);
            EXPECT_EQ(desk.keys->posted[0], (std::vector<Keysym>{kControlL, kV}));
        }
    }
}

TEST(AccesibilityController, ASecondPasteBeforeTheRestoreKeepsTheUsersClipboard)
{
    Desk desk;
    desk.userClipboard();
    desk.controller.injectTextViaPaste(QStringLiteral("first"));
    ASSERT_TRUE(desk.sent.wait(2000));
    // The second paste replaces the clipboard at once, before the first one's restore.
    desk.controller.injectTextViaPaste(QStringLiteral("second"));
    EXPECT_EQ(desk.clipboard->text(), QStringLiteral("second"));
    ASSERT_TRUE(desk.restored.wait(2000));
    // One restore only, of the user's content, not of the first transcript.
    QTest::qWait(150);
    // The second paste does not save the first transcript as if it were the user's.
    EXPECT_EQ(desk.restored.size(), 1);
    desk.expectUserClipboard();
}

TEST(AccesibilityController, WhatTheUserCopiesMeanwhileStays)
{
    Desk desk;
    desk.userClipboard();
    desk.controller.injectTextViaPaste(QStringLiteral("dictated"));
    ASSERT_TRUE(desk.sent.wait(2000));
    // A copy by the user after the chord: the restore reports false and leaves it in place.
    desk.clipboard->userCopies(QStringLiteral("copied later"));
    ASSERT_TRUE(desk.restored.wait(2000));
    EXPECT_FALSE(desk.restored.at(0).at(0).toBool());
    EXPECT_EQ(desk.clipboard->text(), QStringLiteral("copied later"));

    // The next paste saves what the user copied, and gives that back.
    desk.controller.injectTextViaPaste(QStringLiteral("again"));
    ASSERT_TRUE(desk.restored.wait(2000));
    // The second restore returns what the user copied, so the saved content is read again at each
    // paste.
    EXPECT_EQ(desk.clipboard->text(), QStringLiteral("copied later"));
}

// Two cases, copyTranscript on and a clipboard the user left empty: in both, no restore follows
// within 150 ms of the chord, and the transcript stays.
TEST(AccesibilityController, CopyTranscriptOrAnEmptyClipboardLeaveTheTextThere)
{
    {
        Desk desk;
        desk.userClipboard();
        desk.defaults.setValue(QStringLiteral("copyTranscript"), true);
        desk.controller.injectTextViaPaste(QStringLiteral("kept"));
        ASSERT_TRUE(desk.sent.wait(2000));
        QTest::qWait(150);
        EXPECT_TRUE(desk.restored.isEmpty());
        EXPECT_EQ(desk.clipboard->text(), QStringLiteral("kept"));
    }
    {
        Desk desk;
        desk.controller.injectTextViaPaste(QStringLiteral("kept"));
        ASSERT_TRUE(desk.sent.wait(2000));
        QTest::qWait(150);
        EXPECT_TRUE(desk.restored.isEmpty());
        EXPECT_EQ(desk.clipboard->text(), QStringLiteral("kept"));
    }
}

TEST(AccesibilityController, NeverPastesTheUsersClipboardInPlaceOfTheText)
{
    // The desktop refuses the first write (an unseen newer owner): the next try is in time.
    {
        Desk desk;
        desk.userClipboard();
        // The fake rejects this many clipboard writes; one rejection is retried before the chord
        // goes out.
        desk.clipboard->refusedWrites = 1;
        desk.controller.injectTextViaPaste(QStringLiteral("dictated"));
        ASSERT_TRUE(desk.sent.wait(2000));
        EXPECT_EQ(desk.keys->posted.size(), 1u);
        EXPECT_EQ(desk.clipboard->text(), QStringLiteral("dictated"));
        ASSERT_TRUE(desk.restored.wait(2000));
        desk.expectUserClipboard();
    }
    // It keeps refusing: no keystroke at all, and the user's clipboard stays.
    {
        Desk desk;
        desk.userClipboard();
        desk.clipboard->refusedWrites = 1000;
        desk.controller.injectTextViaPaste(QStringLiteral("dictated"));
        // With every write refused the chord never goes out, so the user's clipboard is never
        // pasted in place of the text.
        EXPECT_FALSE(desk.sent.wait(500));
        EXPECT_TRUE(desk.keys->posted.empty());
        desk.expectUserClipboard();
    }
}

TEST(AccesibilityController, JavaProgramsAreTypedInto)
{
    // Typed delivery leaves the clipboard alone unless copyTranscript is on, in which case the
    // text is copied there too.
    for (const bool copyTranscript : {false, true}) {
        Desk desk;
        desk.userClipboard();
        desk.defaults.setValue(QStringLiteral("copyTranscript"), copyTranscript);
        desk.front(QStringLiteral("Minecraft"), QStringLiteral("java"));
        // Attached before the call, so an emission from inside injectTextViaPaste is counted as
        // well.
        QSignalSpy typed(&desk.controller, &AccesibilityController::typingFinished);
        desk.controller.injectTextViaPaste(QStringLiteral("Hello, wörld"));
        ASSERT_TRUE(typed.wait(2000));
        EXPECT_EQ(desk.typer->typed(), QStringList{QStringLiteral("Hello, wörld")});
        // No chord is posted: the text goes through the typer only.
        EXPECT_TRUE(desk.keys->posted.empty());
        if (copyTranscript)
            EXPECT_EQ(desk.clipboard->text(), QStringLiteral("Hello, wörld"));
        else
            desk.expectUserClipboard();
    }
}

TEST(ClipboardHelper, ReadsTheSelectionAndCopiesWithoutBlocking)
{
    auto clipboard = std::make_shared<FakeClipboardAccess>();
    auto keys = std::make_shared<FakeKeyChordPoster>();
    ClipboardHelper helper(clipboard, keys,
                           ClipboardHelper::FrontApplication{
                               std::make_shared<FakeSelectionOwner>(),
                               std::make_shared<FrontmostAppClassifier>(std::make_shared<FakeWindowSystem>(),
                                                                        std::make_shared<FakeRunningApplications>())},
                           30ms);

    // An unset selection and an empty one both give no text; whitespace alone is returned as it
    // is, not trimmed.
    EXPECT_FALSE(helper.getSelectedTextFromFrontmostApp());
    clipboard->selection = QString();
    EXPECT_FALSE(helper.getSelectedTextFromFrontmostApp());
    clipboard->selection = QStringLiteral("   ");
    EXPECT_EQ(helper.getSelectedTextFromFrontmostApp(), QStringLiteral("   "));

    // getString follows the first argument: an empty string comes back empty, nullopt comes back
    // as no value, and "test" shows in neither.
    helper.setString(QString(), QStringLiteral("test"));
    EXPECT_EQ(helper.getString(), QString());
    helper.setString(std::nullopt, QStringLiteral("test"));
    EXPECT_FALSE(helper.getString());

    // The copy keystroke goes out; the answer comes after the wait, from the event loop.
    std::optional<ClipboardHelper::CopyResult> result;
    // The chord is posted synchronously, while the callback runs later from the event loop.
    helper.getStringWithCommandC([&result](ClipboardHelper::CopyResult r) { result = r; });
    ASSERT_EQ(keys->posted.size(), 1u);
    EXPECT_EQ(keys->posted[0], (std::vector<Keysym>{kControlL, 0x63}));
    EXPECT_FALSE(result);
    // A copy during the wait makes the result report a changed clipboard with the new text.
    clipboard->userCopies(QStringLiteral("copied"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 2000));
    EXPECT_TRUE(result->clipboardChanged);
    EXPECT_EQ(result->text, QStringLiteral("copied"));

    // Nothing copied in time: the clipboard as it was, unchanged.
    result.reset();
    // Nothing is copied this time: after the 30 ms wait the result reports no change, and the text
    // is whatever the clipboard already held.
    helper.getStringWithCommandC([&result](ClipboardHelper::CopyResult r) { result = r; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 2000));
    EXPECT_FALSE(result->clipboardChanged);
    EXPECT_EQ(result->text, QStringLiteral("copied"));
}

} // namespace
