#include "input/PrivateXServer.h"
#include "input/X11TestClient.h"
#include "testlib/SessionRequirement.h"

#include "platform/x11/X11InputConnection.h"
#include "platform/x11/X11InputHook.h"
#include "platform/x11/XcbReply.h"

#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <string>
#include <vector>

// The X11 input hook against the real X server of the desktop session: another client's focused
// window must get exactly the events the hook does not keep.
namespace {

constexpr std::uint8_t kXAltL = 64, kXAltR = 108, kXS = 39, kXW = 25, kXF12 = 96, kXA = 38, kXNumLock = 77;

class X11InputHookTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!PrivateXServer::use())
            ORDELLA_SKIP_WITHOUT_SESSION("no X display");
        // Its own connection: the shortcut tests' hook (a process-wide one) keeps the shared one, and
        // events still queued there from an earlier test would reach this test's hook.
        connection = X11InputConnection::open();
        ASSERT_TRUE(connection);
        hook = std::make_unique<X11InputHook>(connection);
        ASSERT_TRUE(hook->install());
        hook->setEventHandler([this](const InputEvent &event) {
            events.push_back(event);
            return swallow;
        });
        hook->setHotKeyHandler([this](const KeyCombination &c, bool down) { hotKeys.push_back({c, down}); });
        hook->setKeyActivityHandler([this] { ++activity; });
        ASSERT_TRUE(target.isValid());
        ASSERT_TRUE(target.openFocusedWindow());
        settle();
        target.clearReceived();
    }

    // Lets both sides process everything sent so far.
    void settle(int ms = 60)
    {
        target.sync();
        QTest::qWait(ms);
    }

    // A round trip on the hook's connection: the server has applied every grab change sent so far
    // before the test client's next fake key (the two connections are served in any order).
    void syncHook()
    {
        xcb_connection_t *c = connection->connection();
        XcbReply<xcb_get_input_focus_reply_t> reply(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }

    bool windowGot(std::uint8_t type, std::uint8_t detail)
    {
        return QTest::qWaitFor([&] { return target.hasReceived(type, detail); }, 2000);
    }

    std::shared_ptr<X11InputConnection> connection;
    std::unique_ptr<X11InputHook> hook;
    X11TestClient target;
    std::vector<InputEvent> events;
    std::vector<std::pair<KeyCombination, bool>> hotKeys;
    int activity = 0;
    bool swallow = true;
};

TEST_F(X11InputHookTest, HotKeyFiresDownAndUpAndKeepsItsKeyFromTheWindow)
{
    const KeyCombination altS{1, ModifierFlags::option};
    ASSERT_EQ(hook->grabHotKey(altS), InputHook::GrabStatus::ok);
    target.key(kXAltL, true);
    target.tapKey(kXS);
    target.key(kXAltL, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return hotKeys.size() == 2; }, 2000));
    EXPECT_EQ(hotKeys[0].first, altS);
    EXPECT_TRUE(hotKeys[0].second);
    EXPECT_FALSE(hotKeys[1].second);
    EXPECT_TRUE(windowGot(XCB_KEY_PRESS, kXAltL));
    settle();
    EXPECT_FALSE(target.hasReceived(XCB_KEY_PRESS, kXS));

    // Without Alt the key is the window's; after ungrabbing, Alt+S is too.
    target.clearReceived();
    target.tapKey(kXS);
    EXPECT_TRUE(windowGot(XCB_KEY_PRESS, kXS));
    hook->ungrabHotKey(altS);
    syncHook();
    target.clearReceived();
    target.key(kXAltL, true);
    target.tapKey(kXS);
    target.key(kXAltL, false);
    EXPECT_TRUE(windowGot(XCB_KEY_PRESS, kXS));
    EXPECT_EQ(hotKeys.size(), 2u);
}

TEST_F(X11InputHookTest, ModifiersReleasedWhileAHotKeyIsHeldAreSeen)
{
    // While our grab of the hot key is active the server sends no raw events; the modifier's release
    // must still be known, or the next single-modifier press would look like a combination.
    ASSERT_EQ(hook->grabHotKey({1, ModifierFlags::option}), InputHook::GrabStatus::ok);
    target.key(kXAltL, true);
    target.key(kXS, true);
    target.key(kXAltL, false);
    target.key(kXS, false);
    target.key(kXAltR, true);
    target.key(kXAltR, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return events.size() >= 4; }, 2000));
    settle();
    std::vector<std::pair<std::uint16_t, ModifierFlags::Flags>> changes;
    for (const auto &e : events) {
        if (e.type == InputEventType::flagsChanged)
            changes.emplace_back(e.keyCode, e.modifierFlags & ModifierFlags::deviceIndependentMask);
    }
    const std::vector<std::pair<std::uint16_t, ModifierFlags::Flags>> expected = {
        {58, ModifierFlags::option}, {58, 0}, {61, ModifierFlags::option}, {61, 0}};
    std::string seen; // with the server's time stamps, to tell a late event from a doubled one
    for (const auto &e : events)
        seen += std::to_string(e.keyCode) + " @" + std::to_string(e.timestamp) + "; ";
    EXPECT_EQ(changes, expected) << seen;
}

TEST_F(X11InputHookTest, HotKeyHoldsWithNumLockOn)
{
    const KeyCombination altS{1, ModifierFlags::option};
    ASSERT_EQ(hook->grabHotKey(altS), InputHook::GrabStatus::ok);
    target.tapKey(kXNumLock);
    target.key(kXAltL, true);
    target.tapKey(kXS);
    target.key(kXAltL, false);
    target.tapKey(kXNumLock);
    ASSERT_TRUE(QTest::qWaitFor([&] { return hotKeys.size() == 2; }, 2000));
    settle();
    EXPECT_FALSE(target.hasReceived(XCB_KEY_PRESS, kXS));
}

TEST_F(X11InputHookTest, RoutedKeyIsSwallowedOrPassedAsTheHandlerAnswers)
{
    ASSERT_TRUE(hook->setRoutedKeys({111}).empty()); // F12
    struct Case {
        bool swallow;
        bool windowGetsIt;
    };
    for (const Case c : {Case{true, false}, Case{false, true}}) {
        SCOPED_TRACE(c.swallow);
        swallow = c.swallow;
        events.clear();
        target.clearReceived();
        target.tapKey(kXF12);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !events.empty(); }, 2000));
        settle();
        EXPECT_EQ(events.front().type, InputEventType::keyDown);
        EXPECT_EQ(events.front().keyCode, 111);
        EXPECT_EQ(target.hasReceived(XCB_KEY_PRESS, kXF12), c.windowGetsIt);
        EXPECT_EQ(target.hasReceived(XCB_KEY_RELEASE, kXF12), c.windowGetsIt);
        // The release comes to us only when we kept the press.
        EXPECT_EQ(events.size(), c.swallow ? 2u : 1u);
        if (c.swallow) {
            EXPECT_EQ(events.back().type, InputEventType::keyUp);
        }
    }
}

TEST_F(X11InputHookTest, SingleModifierIsObservedAndStillReachesTheWindow)
{
    target.key(kXAltR, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return events.size() == 1; }, 2000));
    EXPECT_EQ(events[0].type, InputEventType::flagsChanged);
    EXPECT_EQ(events[0].keyCode, 61);
    EXPECT_EQ(events[0].modifierFlags & ModifierFlags::deviceIndependentMask, ModifierFlags::option);
    target.key(kXAltR, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return events.size() == 2; }, 2000));
    EXPECT_EQ(events[1].modifierFlags, ModifierFlags::nonCoalesced);
    EXPECT_TRUE(windowGot(XCB_KEY_PRESS, kXAltR));
    EXPECT_TRUE(windowGot(XCB_KEY_RELEASE, kXAltR));
}

TEST_F(X11InputHookTest, UnboundKeyReachesTheWindowAndIsNotRouted)
{
    target.tapKey(kXA);
    EXPECT_TRUE(windowGot(XCB_KEY_PRESS, kXA));
    EXPECT_TRUE(windowGot(XCB_KEY_RELEASE, kXA));
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return activity >= 2; }, 2000));
}

TEST_F(X11InputHookTest, RoutedButtonIsSwallowedWithItsReleaseOrPassedWhole)
{
    ASSERT_TRUE(hook->setRoutedMouseButtons({2, 3}).empty());
    struct Case {
        int button;
        std::uint8_t xButton;
        bool swallow;
    };
    for (const Case c : {Case{2, 2, true}, Case{3, 8, true}, Case{2, 2, false}}) {
        SCOPED_TRACE(testing::Message() << "button " << c.button << " swallow " << c.swallow);
        swallow = c.swallow;
        events.clear();
        target.clearReceived();
        target.button(c.xButton, true);
        target.button(c.xButton, false);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !events.empty(); }, 2000));
        settle();
        EXPECT_EQ(events.front().type, InputEventType::otherMouseDown);
        EXPECT_EQ(events.front().buttonNumber, c.button);
        EXPECT_EQ(target.hasReceived(XCB_BUTTON_PRESS, c.xButton), !c.swallow);
        EXPECT_EQ(target.hasReceived(XCB_BUTTON_RELEASE, c.xButton), !c.swallow);
        EXPECT_EQ(events.size(), c.swallow ? 2u : 1u);
    }
    // The right button is not routed: untouched.
    events.clear();
    target.clearReceived();
    target.button(3, true);
    target.button(3, false);
    EXPECT_TRUE(windowGot(XCB_BUTTON_PRESS, 3));
    EXPECT_TRUE(windowGot(XCB_BUTTON_RELEASE, 3));
    EXPECT_TRUE(events.empty());
    // Routed no more: untouched too.
    ASSERT_TRUE(hook->setRoutedMouseButtons({}).empty());
    target.clearReceived();
    target.button(2, true);
    target.button(2, false);
    EXPECT_TRUE(windowGot(XCB_BUTTON_RELEASE, 2));
    EXPECT_TRUE(events.empty());
}

TEST_F(X11InputHookTest, ABusyGuiThreadDoesNotFreezeTheKeyboard)
{
    // A routed key holds the keyboard until we answer. When the GUI thread is busy (before it read
    // the event, or inside the handler) the watchdog hands the key to the window within 200 ms, and
    // the key counts as passed, not kept.
    ASSERT_TRUE(hook->setRoutedKeys({111}).empty()); // F12
    for (const bool busyInHandler : {false, true}) {
        SCOPED_TRACE(busyInHandler);
        events.clear();
        target.clearReceived();
        const auto replaysBefore = connection->watchdog().replays();
        bool hang = true;
        hook->setEventHandler([&](const InputEvent &event) {
            events.push_back(event);
            if (busyInHandler && hang && event.type == InputEventType::keyDown) {
                hang = false;
                QThread::msleep(700); // a handler that hangs (stands for a busy main thread)
            }
            return true;
        });
        target.tapKey(kXF12);
        target.sync();
        if (!busyInHandler)
            QThread::msleep(700); // busy before the event is even read
        // The test client reads without our event loop: the key reached the window.
        EXPECT_TRUE(windowGot(XCB_KEY_PRESS, kXF12));
        EXPECT_TRUE(windowGot(XCB_KEY_RELEASE, kXF12));
        EXPECT_GT(connection->watchdog().replays(), replaysBefore);
        settle();
        // Typing goes on, and the next F12 is decided afresh (kept this time).
        hang = false;
        target.tapKey(kXA);
        EXPECT_TRUE(windowGot(XCB_KEY_PRESS, kXA));
        target.clearReceived();
        target.tapKey(kXF12);
        ASSERT_TRUE(QTest::qWaitFor([&] { return events.size() >= 3; }, 2000));
        settle();
        EXPECT_FALSE(target.hasReceived(XCB_KEY_PRESS, kXF12));
    }
}

TEST_F(X11InputHookTest, KeyboardGrabTakesEveryKeyUntilReleased)
{
    ASSERT_TRUE(hook->grabKeyboard(0));
    target.key(kXAltL, true);
    target.tapKey(kXS);
    target.key(kXAltL, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return events.size() >= 4; }, 2000));
    EXPECT_EQ(events[0].type, InputEventType::flagsChanged);
    EXPECT_EQ(events[1].type, InputEventType::keyDown);
    EXPECT_EQ(events[1].keyCode, 1);
    EXPECT_EQ(events[1].modifierFlags & ModifierFlags::deviceIndependentMask, ModifierFlags::option);
    ASSERT_TRUE(events[1].charactersIgnoringModifiers);
    EXPECT_EQ(*events[1].charactersIgnoringModifiers, QStringLiteral("s"));
    settle();
    EXPECT_TRUE(target.received().empty());
    hook->ungrabKeyboard();
    syncHook();
    EXPECT_FALSE(hook->isKeyboardGrabbed());
    target.tapKey(kXS);
    EXPECT_TRUE(windowGot(XCB_KEY_PRESS, kXS));
}

TEST_F(X11InputHookTest, HotKeyAnotherClientHoldsIsReported)
{
    const KeyCombination altW{13, ModifierFlags::option};
    X11InputHook withoutDisplay(nullptr);
    EXPECT_EQ(withoutDisplay.grabHotKey(altW), InputHook::GrabStatus::unavailable);

    // Another client takes Alt+W first.
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_grab_key(c, 0, root, XCB_MOD_MASK_1, kXW, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    XcbReply<xcb_get_input_focus_reply_t> roundTrip(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    EXPECT_EQ(hook->grabHotKey(altW), InputHook::GrabStatus::heldByAnotherClient);
    // Other combinations are unaffected.
    EXPECT_EQ(hook->grabHotKey({1, ModifierFlags::option}), InputHook::GrabStatus::ok);
    xcb_disconnect(c);
    // Once the server has closed that client, the combination is free.
    EXPECT_TRUE(QTest::qWaitFor([&] { return hook->grabHotKey(altW) == InputHook::GrabStatus::ok; }, 2000));
}

} // namespace
