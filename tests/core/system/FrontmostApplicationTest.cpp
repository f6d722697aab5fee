/*
 * Tests whether this app is in front, whether input is handled as global, which window frame
 * belongs to the front application, and which screen holds the mouse. All of these go through the
 * fake window system installed by SystemFixture. Each test adds windows whose owner pids are taken
 * relative to ownPid, then uses setActive and focus to choose what the helpers see. The tab and
 * hover state live in the shared AppStateRealtimeMirror, so TearDown resets them for the next
 * test. The last test checks decoding of ContentViewTab raw values.
 */
#include "SystemTestSupport.h"

#include "core/system/AppStateRealtimeMirror.h"
#include "core/system/FrontmostApplication.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>

class FrontmostApplicationTest : public SystemFixture {
protected:
    // The mirror is a process-wide singleton, so without this reset a tab or hover state set by
    // one test would leak into the next.
    void TearDown() override
    {
        AppStateRealtimeMirror::shared().setSelectedContentViewTab(ContentViewTab::main);
        AppStateRealtimeMirror::shared().setUserIsHoveringContentView(false);
    }
};

TEST_F(FrontmostApplicationTest, ThisAppIsFrontmostOnlyByProcessId)
{
    // Window 1 belongs to this process, window 2 to some other pid, and window 3 has no owner pid
    // at all.
    windows->addWindow(window(1, ownPid()));
    windows->addWindow(window(2, ownPid() + 1));
    windows->addWindow(window(3, std::nullopt));
    struct Case {
        std::optional<WindowSystem::WindowId> active;
        bool expected;
    };
    const Case cases[] = {
        {std::nullopt, false}, // nothing in front
        {1, true},
        {2, false},
        {3, false},  // an owner that says nothing is not us
        {99, false}, // a window that is gone
    };
    // On failure the message prints the active id, or 0 when none is active.
    for (const Case &c : cases) {
        windows->setActive(c.active);
        EXPECT_EQ(AppHelpers::isFrontmostAppThisApp(), c.expected) << c.active.value_or(0);
    }
}

// Our window is still named active while the keyboard has already moved to another application's window
// (the switch is learnt from an event a moment later): that application is in front.
TEST_F(FrontmostApplicationTest, TheKeyboardFocusOverrulesAnActiveWindowOfOursNotYetReplaced)
{
    windows->addWindow(window(1, ownPid()));
    windows->addWindow(window(2, ownPid() + 1));
    windows->addWindow(window(3, std::nullopt));
    struct Case {
        std::optional<WindowSystem::WindowId> active;
        std::optional<WindowSystem::WindowId> focus;
        bool frontmost;
        bool global;
    };
    // In every row, global is expected exactly when frontmost is false. Focus on a foreign window
    // overrides our active window, but focus on an ownerless window does not.
    const Case cases[] = {
        {1, 1, true, false},
        {1, 2, false, true}, // the focus went to the other application first
        {1, 3, true, false}, // a focus of no known owner leaves the active window's answer
        {2, 1, false, true}, // the active window is another application's: not ours, whatever the focus
    };
    for (const Case &c : cases) {
        windows->setActive(c.active);
        windows->focus = c.focus;
        // Every row gives both an active and a focus id, so both are dereferenced for the failure
        // message.
        EXPECT_EQ(AppHelpers::isFrontmostAppThisApp(), c.frontmost) << *c.active << " " << *c.focus;
        EXPECT_EQ(AppHelpers::shouldHandleAsGlobal(), c.global) << *c.active << " " << *c.focus;
    }
    windows->focus.reset();
}

TEST_F(FrontmostApplicationTest, GlobalHandlingTable)
{
    windows->addWindow(window(1, ownPid()));
    windows->addWindow(window(2, ownPid() + 1));
    AppStateRealtimeMirror &mirror = AppStateRealtimeMirror::shared();
    // Runs every tab with hover off and on. With no app in front, or another app in front, input
    // is always global. With this app in front, it is global only while hovering over ai or
    // sendreport: ai while hovering gives true, files while hovering gives false.
    for (const ContentViewTab tab : kAllContentViewTabs) {
        for (const bool hovering : {false, true}) {
            mirror.setSelectedContentViewTab(tab);
            mirror.setUserIsHoveringContentView(hovering);
            const std::string where = rawValue(tab).toStdString() + (hovering ? " hovering" : " outside");

            windows->setActive(std::nullopt);
            EXPECT_TRUE(AppHelpers::shouldHandleAsGlobal()) << "no frontmost app, " << where;
            windows->setActive(2);
            EXPECT_TRUE(AppHelpers::shouldHandleAsGlobal()) << "other app in front, " << where;
            windows->setActive(1);
            const bool passesThrough = tab == ContentViewTab::ai || tab == ContentViewTab::sendreport;
            EXPECT_EQ(AppHelpers::shouldHandleAsGlobal(), hovering && passesThrough) << "this app in front, " << where;
        }
    }
}

TEST_F(FrontmostApplicationTest, MirrorReadsAreSafeWhileTheMainThreadWrites)
{
    windows->addWindow(window(1, ownPid()));
    windows->setActive(1);
    std::atomic<bool> stop{false};
    std::atomic<int> answers{0};
    // The reader thread keeps calling shouldHandleAsGlobal until stop is set, counting each
    // answer.
    QThread *reader = QThread::create([&] {
        while (!stop) {
            AppHelpers::shouldHandleAsGlobal();
            ++answers;
        }
    });
    reader->start();
    // The writer keeps going until the reader has answered 20000 times, so reads and writes
    // overlap for the whole loop. i % 2 alternates between ai and files, and hovering is set every
    // third pass.
    for (int i = 0; answers < 20000; ++i) {
        AppStateRealtimeMirror::shared().setSelectedContentViewTab(i % 2 ? ContentViewTab::ai : ContentViewTab::files);
        AppStateRealtimeMirror::shared().setUserIsHoveringContentView(i % 3 == 0);
    }
    // wait() returns only after the lambda has seen stop and returned, so the thread has finished
    // before it is deleted.
    stop = true;
    reader->wait();
    delete reader;
    EXPECT_GT(answers.load(), 0);
}

TEST_F(FrontmostApplicationTest, FrontWindowFrameOfTheActiveApplication)
{
    const qint64 other = ownPid() + 7;
    // Added back to front: the last one added is the front-most.
    windows->addWindow(window(10, other, QRect(100, 100, 900, 700)));    // behind: not chosen
    windows->addWindow(window(11, other, QRect(50, 60, 300, 72)));       // exactly 72 high: skipped
    windows->addWindow(window(12, other, QRect(0, 0, 200, 400), false)); // a menu or dock: skipped
    windows->addWindow(window(13, ownPid() + 8, QRect(5, 5, 500, 500))); // someone else's
    windows->addWindow(window(14, other, QRect(-1900, 30, 640, 480)));   // front-most of the app, left screen
    auto hidden = window(15, other, QRect(0, 0, 1000, 1000));
    hidden.isHidden = true;
    windows->addWindow(hidden);
    // Window 10 makes pid "other" the active application. The answer is that application's
    // front-most qualifying window: 15 is hidden and passed over, 14 qualifies, so its frame on
    // the screen with negative x is expected.
    windows->setActive(10);
    EXPECT_EQ(AppHelpers::getFrontMostApplicationFocusedWindowDimensions(),
              std::optional<QRect>(QRect(-1900, 30, 640, 480)));
    // The log names the application by the wmClassName of active window 10, which the window
    // helper sets to "App10".
    EXPECT_TRUE(logText().contains(
        QStringLiteral("getFrontMostApplicationFocusedWindowDimensions() - activePID: %1, activeAppName: App10")
            .arg(other)));
}

TEST_F(FrontmostApplicationTest, NoQualifyingWindowGivesNone)
{
    // The only window is 40 high and is skipped like the 72-high one above, so no frame qualifies
    // and the log shows an empty selection.
    windows->addWindow(window(20, 4242, QRect(0, 0, 300, 40)));
    windows->setActive(20);
    EXPECT_EQ(AppHelpers::getFrontMostApplicationFocusedWindowDimensions(), std::nullopt);
    EXPECT_TRUE(logText().contains(QStringLiteral(
        "getFrontMostApplicationFocusedWindowDimensions() - unable to unwrap kCGWindowBounds for selectedWindow: [:], "
        "returning nil")));

    // With no active window, and then with the window system marked unavailable, the result is
    // none. The later case logs that no window could be got.
    windows->setActive(std::nullopt);
    EXPECT_EQ(AppHelpers::getFrontMostApplicationFocusedWindowDimensions(), std::nullopt);
    windows->available = false;
    EXPECT_EQ(AppHelpers::getFrontMostApplicationFocusedWindowDimensions(), std::nullopt);
    EXPECT_TRUE(logText().contains(
        QStringLiteral("getFrontMostApplicationFocusedWindowDimensions() - unable to get a window, returning nil")));
}

TEST_F(FrontmostApplicationTest, ScreenContainingMouse)
{
    QScreen *primary = QGuiApplication::primaryScreen();
    ASSERT_NE(primary, nullptr);
    // Moves the real cursor, so this test needs a primary screen. The top-left corner checks that
    // an edge point still counts as inside.
    QCursor::setPos(primary->geometry().center());
    EXPECT_EQ(AppHelpers::screenContainingMouse(), primary);
    QCursor::setPos(primary->geometry().topLeft());
    EXPECT_EQ(AppHelpers::screenContainingMouse(), primary) << "the edge belongs to the screen";
}

TEST(ContentViewTabTest, RawValuesRoundTripAndNothingElseDecodes)
{
    // Every tab must decode back to itself. Exact strings such as "main", empty text, wrong case
    // and a trailing space must not decode.
    for (const ContentViewTab tab : kAllContentViewTabs)
        EXPECT_EQ(contentViewTabFromRawValue(rawValue(tab)), std::optional<ContentViewTab>(tab));
    EXPECT_EQ(rawValue(ContentViewTab::sendreport), QStringLiteral("/"));
    EXPECT_EQ(rawValue(ContentViewTab::floatingrecord), QStringLiteral("FloatingButton"));
    for (const char *bad : {"main", "", "ai", "AI ", "Sendreport"})
        EXPECT_EQ(contentViewTabFromRawValue(QString::fromLatin1(bad)), std::nullopt) << bad;
}
