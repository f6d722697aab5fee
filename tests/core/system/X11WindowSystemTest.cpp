// Against the real X server and window manager of the desktop session; skipped without one.
#include "SystemTestSupport.h"
#include "X11WindowsGone.h"
#include "testlib/SessionRequirement.h"

#include "core/system/FrontmostApplication.h"
#include "core/system/Keystrokes.h"
#include "platform/x11/X11WindowKeyChordPoster.h"
#include "platform/x11/X11WindowSystem.h"
#include "platform/x11/XcbReply.h"

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <QSignalSpy>
#include <QTest>

#include <cstring>
#include <optional>
#include <vector>

namespace {

// A plain client of its own that maps top-level windows with a given owner pid and class.
class ProbeClient {
public:
    ProbeClient() : m_c(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(m_c))
            return;
        m_screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
    }
    ~ProbeClient()
    {
        if (m_screen)
            destroyAndWaitUntilUnmanaged(m_c, m_screen->root, m_windows);
        xcb_disconnect(m_c);
    }

    bool ok() const { return m_screen != nullptr; }

    xcb_window_t map(quint32 pid, const char *instance, const char *className, int width = 400, int height = 300)
    {
        const xcb_window_t w = xcb_generate_id(m_c);
        m_windows.push_back(w);
        const uint32_t values[] = {m_screen->white_pixel, XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE};
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, w, m_screen->root, 100, 100, uint16_t(width), uint16_t(height), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, m_screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK,
                          values);
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, w, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
        QByteArray wmClass(instance);
        wmClass.append('\0').append(className).append('\0');
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                            uint32_t(wmClass.size()), wmClass.constData());
        xcb_map_window(m_c, w);
        xcb_flush(m_c);
        return w;
    }

    // Gives the window the keyboard focus directly, as a window manager does before it says so.
    void focus(xcb_window_t window)
    {
        xcb_set_input_focus(m_c, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME);
        XcbReply<xcb_get_input_focus_reply_t> sync(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
    }

    // A mapped child window inside `parent`, with no owner of its own.
    xcb_window_t child(xcb_window_t parent)
    {
        const xcb_window_t w = xcb_generate_id(m_c);
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, w, parent, 10, 10, 50, 50, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          m_screen->root_visual, 0, nullptr);
        xcb_map_window(m_c, w);
        XcbReply<xcb_get_input_focus_reply_t> sync(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
        return w;
    }

    // Names `window` the active one on the root window, as the window manager announces a switch, and waits
    // until the server has sent that notice to every client.
    void announceActive(xcb_window_t window)
    {
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, m_screen->root, atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 32,
                            1, &window);
        XcbReply<xcb_get_input_focus_reply_t> sync(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
    }

    bool hasInputFocus(xcb_window_t window)
    {
        XcbReply<xcb_get_input_focus_reply_t> focus(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
        return focus && focus->focus == window;
    }

    // Key presses that reached our windows, with their modifier state.
    std::vector<std::pair<xcb_keycode_t, uint16_t>> keyPresses()
    {
        std::vector<std::pair<xcb_keycode_t, uint16_t>> presses;
        while (XcbEvent event{xcb_poll_for_event(m_c)}) {
            if ((event->response_type & ~0x80) == XCB_KEY_PRESS) {
                const auto *key = reinterpret_cast<const xcb_key_press_event_t *>(event.get());
                presses.emplace_back(key->detail, key->state);
            }
        }
        return presses;
    }

private:
    xcb_atom_t atom(const char *name)
    {
        XcbReply<xcb_intern_atom_reply_t> reply(
            xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, uint16_t(std::strlen(name)), name), nullptr));
        return reply ? reply->atom : XCB_NONE;
    }

    xcb_connection_t *m_c;
    xcb_screen_t *m_screen = nullptr;
    std::vector<xcb_window_t> m_windows;
};

class X11WindowSystemTest : public SystemFixture {
protected:
    std::shared_ptr<X11WindowSystem> x11;
    std::unique_ptr<ProbeClient> probe;

    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            ORDELLA_SKIP_WITHOUT_SESSION("no X display");
        x11 = std::make_shared<X11WindowSystem>();
        probe = std::make_unique<ProbeClient>();
        if (!x11->isAvailable() || !probe->ok())
            ORDELLA_SKIP_WITHOUT_SESSION("the X display does not answer");
        AppHelpers::forgetRememberedWindow();
        SystemServices services;
        services.windowSystem = x11;
        AppHelpers::installSystemServices(std::move(services));
    }

    void TearDown() override
    {
        probe.reset();
        AppHelpers::installSystemServices({});
    }

    // The windows of earlier tests may still be going away; the keyboard must have settled here.
    bool keyboardSettlesOn(xcb_window_t window)
    {
        return QTest::qWaitFor(
            [&] {
                if (!probe->hasInputFocus(window))
                    return false;
                QTest::qWait(100);
                return probe->hasInputFocus(window);
            },
            5000);
    }

    bool activeOwnerBecomes(qint64 pid)
    {
        return QTest::qWaitFor([&] { return x11->activeWindowPid() == std::optional<qint64>(pid); }, 3000);
    }

    bool becomesActive(xcb_window_t window)
    {
        return QTest::qWaitFor([&] { return x11->activeWindow() == std::optional<WindowSystem::WindowId>(window); },
                               5000);
    }
};

} // namespace

TEST_F(X11WindowSystemTest, ActiveWindowOwnerClassAndFrame)
{
    const xcb_window_t editor = probe->map(424242, "probe-editor", "ProbeEditor", 500, 350);
    if (!becomesActive(editor))
        ORDELLA_SKIP_WITHOUT_SESSION("no window manager activates new windows here");
    // The owner is learnt from the property change, without asking.
    ASSERT_TRUE(activeOwnerBecomes(424242));
    EXPECT_FALSE(AppHelpers::isFrontmostAppThisApp());
    EXPECT_TRUE(AppHelpers::shouldHandleAsGlobal());

    const auto info = x11->windowInfo(editor);
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->pid, std::optional<qint64>(424242));
    EXPECT_EQ(info->wmClassInstance, QStringLiteral("probe-editor"));
    EXPECT_EQ(info->wmClassName, QStringLiteral("ProbeEditor"));
    EXPECT_TRUE(info->isOrdinary);
    ASSERT_TRUE(info->frame.has_value());
    // The frame holds the client area plus the window manager's decorations.
    EXPECT_GE(info->frame->width(), 500);
    EXPECT_GT(info->frame->height(), 350) << "the title bar is part of the frame";
    EXPECT_EQ(AppHelpers::getFrontMostApplicationFocusedWindowDimensions(), info->frame);
    // Front-most among ordinary windows (docks and panels may stack above).
    std::optional<WindowSystem::WindowId> frontOrdinary;
    for (const auto window : x11->windowsFrontToBack()) {
        if (const auto other = x11->windowInfo(window); other && other->isOrdinary) {
            frontOrdinary = window;
            break;
        }
    }
    EXPECT_EQ(frontOrdinary, std::optional<WindowSystem::WindowId>(editor));
}

TEST_F(X11WindowSystemTest, SwitchingBackActivatesTheWindowTheUserCameFrom)
{
    const xcb_window_t editor = probe->map(515151, "probe-editor", "ProbeEditor");
    if (!becomesActive(editor))
        ORDELLA_SKIP_WITHOUT_SESSION("no window manager activates new windows here");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return AppHelpers::rememberedWindow() == std::optional<WindowSystem::WindowId>(editor); }, 3000));

    // A window of this process comes to the front (say, the AI results window)...
    QSignalSpy changes(x11.get(), &WindowSystem::activeWindowChanged);
    const xcb_window_t ours = probe->map(quint32(ownPid()), "ordella", "Ordella");
    ASSERT_TRUE(becomesActive(ours));
    ASSERT_TRUE(QTest::qWaitFor([&] { return changes.count() > 0; }, 3000));
    ASSERT_TRUE(QTest::qWaitFor([] { return AppHelpers::isFrontmostAppThisApp(); }, 3000));
    EXPECT_EQ(AppHelpers::rememberedWindow(), std::optional<WindowSystem::WindowId>(editor))
        << "our own is never remembered";

    // The keyboard focus is asked of the server: it is known at once, before the active window's owner.
    EXPECT_EQ(x11->keyboardFocusPid(), std::optional<qint64>(ownPid()));
    probe->focus(editor);
    EXPECT_EQ(x11->keyboardFocusPid(), std::optional<qint64>(515151));
    probe->focus(probe->child(editor));
    EXPECT_EQ(x11->keyboardFocusPid(), std::optional<qint64>(515151)) << "a child window names no owner";
    probe->focus(ours);

    // ... and "switch back" returns to the editor.
    EXPECT_TRUE(AppHelpers::postCommandTabKeystroke());
    EXPECT_TRUE(becomesActive(editor));
    EXPECT_TRUE(QTest::qWaitFor([] { return !AppHelpers::isFrontmostAppThisApp(); }, 3000));
}

// The focus query waits for its replies on the connection that watches the active window, and may read the
// notice of a switch there: the switch is still learnt, not left stale until the next notice.
TEST_F(X11WindowSystemTest, ASwitchReadDuringTheFocusQueryReachesTheActiveWindowOwner)
{
    const xcb_window_t editor = probe->map(565656, "probe-editor", "ProbeEditor");
    if (!becomesActive(editor))
        ORDELLA_SKIP_WITHOUT_SESSION("no window manager activates new windows here");
    const xcb_window_t other = probe->map(575757, "probe-other", "ProbeOther");
    ASSERT_TRUE(becomesActive(other));
    ASSERT_TRUE(keyboardSettlesOn(other));
    ASSERT_TRUE(activeOwnerBecomes(575757));

    // The user switches back to the editor just before a dictation starts; this process's event loop has not
    // run since, so the notice waits unread on the connection's socket, and the focus query reads it there.
    probe->announceActive(editor);
    EXPECT_EQ(x11->activeWindowPid(), std::optional<qint64>(575757));
    x11->keyboardFocusPid();
    EXPECT_TRUE(activeOwnerBecomes(565656)) << "the owner known is still " << x11->activeWindowPid().value_or(-1);
}

TEST_F(X11WindowSystemTest, SelectAllChordReachesTheFocusedWindow)
{
    const xcb_window_t editor = probe->map(535353, "probe-keys", "ProbeKeys");
    if (!becomesActive(editor))
        ORDELLA_SKIP_WITHOUT_SESSION("no window manager activates new windows here");
    ASSERT_TRUE(keyboardSettlesOn(editor));
    probe->keyPresses(); // drop what came before
    X11WindowKeyChordPoster poster;
    ASSERT_TRUE(poster.postKeyChord({0xffe3, 0x61}));
    std::vector<std::pair<xcb_keycode_t, uint16_t>> presses;
    const bool both = QTest::qWaitFor(
        [&] {
            for (const auto &press : probe->keyPresses())
                presses.push_back(press);
            return presses.size() >= 2;
        },
        3000);
    ASSERT_TRUE(both);
    ASSERT_EQ(presses.size(), 2u);
    EXPECT_EQ(presses[0].first, 37) << "Control_L (evdev)";
    EXPECT_EQ(presses[1].first, 38) << "a";
    EXPECT_TRUE(presses[1].second & XCB_MOD_MASK_CONTROL) << "a arrives with Control held";
}

namespace {

bool keyIsDown(xcb_connection_t *c, xcb_keycode_t code)
{
    XcbReply<xcb_query_keymap_reply_t> keys(xcb_query_keymap_reply(c, xcb_query_keymap(c), nullptr));
    return keys && (keys->keys[code / 8] & (1 << (code % 8)));
}

void fakeKey(xcb_connection_t *c, bool press, xcb_keycode_t code)
{
    xcb_test_fake_input(c, press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    XcbReply<xcb_get_input_focus_reply_t> sync(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

} // namespace

// The paste chord comes while the user may still hold the keys of the shortcut that asked for it.
TEST_F(X11WindowSystemTest, ChordArrivesWithoutTheModifiersTheUserHolds)
{
    const xcb_window_t editor = probe->map(545454, "probe-held", "ProbeHeld");
    if (!becomesActive(editor))
        ORDELLA_SKIP_WITHOUT_SESSION("no window manager activates new windows here");
    ASSERT_TRUE(keyboardSettlesOn(editor));

    // evdev key codes: Control_L 37, Shift_L 50, Alt_L 64, Super_L 133, v 55.
    struct Case {
        const char *what;
        std::vector<xcb_keycode_t> held;
        uint16_t unwanted;
    };
    const Case cases[] = {
        {"Alt held", {64}, XCB_MOD_MASK_1},
        {"Alt and Shift held", {64, 50}, XCB_MOD_MASK_1 | XCB_MOD_MASK_SHIFT},
        {"Super held", {133}, XCB_MOD_MASK_4},
        {"Control held, which the chord uses itself", {37}, 0},
    };
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(c));
    X11WindowKeyChordPoster poster;
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.what);
        for (const auto code : testCase.held)
            fakeKey(c, true, code);
        probe->keyPresses(); // the held keys themselves
        ASSERT_TRUE(poster.postKeyChord({0xffe3, 0x76}));
        std::optional<uint16_t> vState;
        const bool arrived = QTest::qWaitFor(
            [&] {
                for (const auto &[code, state] : probe->keyPresses()) {
                    if (code == 55)
                        vState = state;
                }
                return vState.has_value();
            },
            3000);
        std::vector<xcb_keycode_t> heldAfter;
        for (const auto code : testCase.held) {
            if (keyIsDown(c, code))
                heldAfter.push_back(code);
            fakeKey(c, false, code);
        }
        ASSERT_TRUE(arrived && vState.has_value()) << "v reached the window";
        EXPECT_TRUE(*vState & XCB_MOD_MASK_CONTROL);
        EXPECT_EQ(*vState & testCase.unwanted, 0) << "state " << *vState;
        // Control is the chord's own: released with it.
        std::vector<xcb_keycode_t> expected = testCase.held;
        std::erase(expected, xcb_keycode_t(37));
        EXPECT_EQ(heldAfter, expected) << "the user's keys are held again after the chord";
    }
    xcb_disconnect(c);
}
