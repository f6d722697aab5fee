/*
 * Runs the shortcut stack against a real X server, using the default shortcut set. Each test
 * builds a fresh store in a temporary directory, a uniquely named UserDefaults, and an
 * X11InputHook with an Xkb layout. It then builds the registry, keyboard, mouse and
 * EventTapManager in that order, and opens a focused window of an X11TestClient that sends keys
 * and buttons. Assertions check both which actions the RecordingActionHandler saw and which X
 * events reached that window, which tells swallowed input from passed input. Tests skip when no X
 * display is available.
 */
#include "input/InputTestFixture.h"
#include "input/PrivateXServer.h"
#include "input/X11TestClient.h"
#include "testlib/SessionRequirement.h"

#include "core/AppConstants.h"
#include "core/alerts/AlertHooks.h"
#include "input/DatabaseHelpers.h"
#include "input/InputHooks.h"
#include "input/InputPlatform.h"
#include "platform/x11/X11InputConnection.h"
#include "platform/x11/X11InputHook.h"
#include "platform/x11/XkbKeyboardLayout.h"

#include <QTest>
#include <QUuid>

// The shortcut managers on the real X server, with the default shortcut set, driven by another
// client through XTest while that client's window has the focus.
namespace {

constexpr std::uint8_t kXAltL = 64, kXAltR = 108, kXS = 39, kXA = 38;

class HotkeysX11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without a usable display the test is skipped, not failed.
        if (!PrivateXServer::use())
            ORDELLA_SKIP_WITHOUT_SESSION("no X display");
        ASSERT_TRUE(m_dir.isValid());
        m_persistence = std::make_unique<PersistenceController>(m_dir.filePath(QStringLiteral("Persistence.sqlite")));
        m_defaults = std::make_unique<UserDefaults>(
            QStringLiteral("Ordella"), QStringLiteral("X11Test-") + QUuid::createUuid().toString(QUuid::Id128));
        auto connection = X11InputConnection::shared();
        ASSERT_TRUE(connection);
        InputPlatform::install(nullptr, std::make_unique<XkbKeyboardLayout>(connection));
        m_hook = std::make_unique<X11InputHook>(connection);

        m_actions = std::make_shared<RecordingActionHandler>();
        InputHooks hooks;
        auto *context = &m_persistence->viewContext();
        hooks.cachedUserShortcuts = [context] { return DatabaseHelpers::getAllUserShortcuts(*context); };
        hooks.actionHandler = m_actions;
        // Every shortcut is handled as global, so no window of this process takes keys first.
        hooks.shouldHandleAsGlobal = [] { return true; };
        InputServices::installInputHooks(std::move(hooks));

        m_registry = std::make_unique<HotKeyRegistry>(*m_hook, *m_defaults);
        m_keyboard = std::make_unique<KeyboardShortcutManager>(*context, *m_registry, *m_defaults);
        m_mouse = std::make_unique<MouseShortcutManager>();
        m_tap = std::make_unique<EventTapManager>(*m_hook, *m_keyboard, *m_mouse);
        ASSERT_TRUE(m_tap->isEventTapRegistered());
        m_keyboard->setup();

        ASSERT_TRUE(m_target.openFocusedWindow());
        settle();
        // Events caused by opening and settling the window are cleared, so only the test's own
        // input is checked.
        m_target.clearReceived();
    }

    void TearDown() override
    {
        // Objects are destroyed in reverse order of construction, so each manager goes before what
        // it was built on. Installing empty hooks afterwards leaves no handler of this test for
        // the next one.
        m_tap.reset();
        m_mouse.reset();
        m_keyboard.reset();
        m_registry.reset();
        m_hook.reset();
        InputServices::installInputHooks({});
        if (m_defaults)
            m_defaults->clear();
    }

    void settle(int ms = 80)
    {
        // Syncs the client, then lets the Qt loop run for ms milliseconds so the hook's events are
        // handled.
        m_target.sync();
        QTest::qWait(ms);
    }

    QStringList calls() const
    {
        // Each call becomes "handler:binding text", with empty text when the call carries no row.
        QStringList names;
        for (const auto &call : m_actions->calls)
            names.append(call.what + QLatin1Char(':') +
                         (call.row ? call.row->shortcutString().value_or(QString()) : QString()));
        return names;
    }

    bool waitForCalls(int count)
    {
        // Waits up to 3000 ms with the event loop running, and gives false if fewer calls arrived.
        return QTest::qWaitFor([&] { return int(m_actions->calls.size()) >= count; }, 3000);
    }

    QTemporaryDir m_dir;
    std::unique_ptr<PersistenceController> m_persistence;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<X11InputHook> m_hook;
    std::unique_ptr<HotKeyRegistry> m_registry;
    std::unique_ptr<KeyboardShortcutManager> m_keyboard;
    std::unique_ptr<MouseShortcutManager> m_mouse;
    std::unique_ptr<EventTapManager> m_tap;
    std::shared_ptr<RecordingActionHandler> m_actions;
    X11TestClient m_target;
};

TEST_F(HotkeysX11Test, AltSFiresItsRowAndNoSReachesTheWindow)
{
    // The bound row fires once on press and once on release, and neither S event may reach the
    // window because the hot key takes it.
    m_target.key(kXAltL, true);
    m_target.key(kXS, true);
    m_target.key(kXS, false);
    m_target.key(kXAltL, false);
    ASSERT_TRUE(waitForCalls(2));
    settle();
    EXPECT_EQ(calls(), (QStringList{QStringLiteral(u"handleRecording:\u2325S"),
                                    QStringLiteral(u"handleRecordingKeyUp:\u2325S")}));
    // The handler receives the row's intelligence action id as its item id.
    EXPECT_EQ(m_actions->calls.front().itemId, m_actions->calls.front().row->intelligenceActionItemIdString());
    EXPECT_FALSE(m_target.hasReceived(XCB_KEY_PRESS, kXS));
    EXPECT_FALSE(m_target.hasReceived(XCB_KEY_RELEASE, kXS));
}

TEST_F(HotkeysX11Test, RightAltAloneFiresTheDictationRowAndStillReachesTheWindow)
{
    m_target.key(kXAltR, true);
    ASSERT_TRUE(waitForCalls(1));
    m_target.key(kXAltR, false);
    ASSERT_TRUE(waitForCalls(2));
    EXPECT_EQ(calls(),
              (QStringList{QStringLiteral(u"handleRecording:\u2325"), QStringLiteral(u"handleRecordingKeyUp:\u2325")}));
    EXPECT_EQ(m_actions->calls.front().action, ShortcutAction::recordAndTranscribe);
    // Unlike the Alt+S case, the lone modifier is not swallowed: the window still gets both its
    // press and its release.
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_target.hasReceived(XCB_KEY_PRESS, kXAltR); }, 2000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_target.hasReceived(XCB_KEY_RELEASE, kXAltR); }, 2000));
}

TEST_F(HotkeysX11Test, UnboundKeyReachesTheWindowUntouched)
{
    m_target.tapKey(kXA);
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_target.hasReceived(XCB_KEY_RELEASE, kXA); }, 2000));
    EXPECT_TRUE(m_target.hasReceived(XCB_KEY_PRESS, kXA));
    settle();
    // settle gives any late action time to arrive before checking that none did.
    EXPECT_TRUE(m_actions->calls.empty());
}

TEST_F(HotkeysX11Test, MouseRowsFireAndKeepTheirClickWhileOtherButtonsPass)
{
    auto *context = &m_persistence->viewContext();
    const auto rows = DatabaseHelpers::getUserShortcuts(true, true, *context);
    ASSERT_TRUE(rows && rows->size() >= 3);
    // The second and third default rows get the middle and back buttons.
    (*rows)[1]->setMouseEventMouseButton(2);
    (*rows)[2]->setMouseEventMouseButton(3);
    ASSERT_FALSE(context->save());

    struct Case {
        std::uint8_t xButton;
        bool fires;
    };
    // X buttons 2 and 8 must fire the rows given 2 and 3, while X button 3 has no row and passes.
    for (const Case c : {Case{2, true}, Case{8, true}, Case{3, false}}) {
        SCOPED_TRACE(int(c.xButton));
        m_actions->calls.clear();
        m_target.clearReceived();
        m_target.button(c.xButton, true);
        m_target.button(c.xButton, false);
        if (c.fires)
            ASSERT_TRUE(waitForCalls(1));
        else
            EXPECT_TRUE(QTest::qWaitFor([&] { return m_target.hasReceived(XCB_BUTTON_RELEASE, c.xButton); }, 2000));
        settle();
        // A firing button's press and release are both kept from the window; a passing button
        // reaches it and fires nothing.
        EXPECT_EQ(m_target.hasReceived(XCB_BUTTON_PRESS, c.xButton), !c.fires);
        EXPECT_EQ(m_target.hasReceived(XCB_BUTTON_RELEASE, c.xButton), !c.fires);
        EXPECT_EQ(m_actions->calls.empty(), !c.fires);
    }
}

} // namespace
