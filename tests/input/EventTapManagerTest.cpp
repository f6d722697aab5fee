/*
 * Drives EventTapManager through the InputFixture's hook double: m_hook.deliver passes an
 * InputEvent in as the platform would and returns whether the manager swallowed it. Fired shortcut
 * actions land in m_actions->calls only after the Qt event loop runs. The tests cover tap
 * registration and its delayed retry, the deferred hand-over of a lone-modifier shortcut, and
 * which bound keys are swallowed. They also cover recording mode, where each event rebuilds the
 * shortcut text and the keyboard and input source are taken and given back. Fixture flags such as
 * m_handleAsGlobal and m_accessibilityWarning are flipped between deliveries to change the
 * outcome.
 */
#include "input/InputTestFixture.h"

#include <QSignalSpy>
#include <QTest>

namespace {

class EventTapManagerTest : public InputFixture {
protected:
    // Builds a key event that carries both the typed characters and the characters ignoring
    // modifiers, so the recording cases can check which of the two the text is built from.
    static InputEvent chars(InputEventType type, std::uint16_t code, ModifierFlags::Flags flags, const QString &typed,
                            const QString &ignoring)
    {
        return keyEvent(type, code, flags, typed, ignoring);
    }
};

TEST_F(EventTapManagerTest, RegistrationStates)
{
    EXPECT_TRUE(m_tap->isEventTapRegistered());
    EXPECT_EQ(m_hook.installCalls, 1);
    // A second registration while one is active must not install the hook again: the count stays
    // at 1 and only a log line is written.
    m_tap->registerEventTap(false);
    EXPECT_EQ(m_hook.installCalls, 1);
    EXPECT_TRUE(newLog().contains(QStringLiteral("EventTapManager.registerEventTap() - already registered, skipping")));
    m_tap->deregisterEventTap();
    EXPECT_FALSE(m_tap->isEventTapRegistered());
    EXPECT_FALSE(m_hook.isInstalled());
    // Deregistering twice is harmless and is only logged.
    m_tap->deregisterEventTap();
    EXPECT_TRUE(
        newLog().contains(QStringLiteral("EventTapManager.deregisterEventTap() - no active event tap to deregister")));

    // The session refuses the hook.
    m_hook.installRefused = true;
    // When the hook is refused, the manager stays unregistered and, once queued events run, asks
    // for exactly one usability check.
    m_tap->registerEventTap(false);
    EXPECT_FALSE(m_tap->isEventTapRegistered());
    processEvents();
    EXPECT_EQ(m_checkUsabilityCalls, 1);
    EXPECT_TRUE(newLog().contains(QStringLiteral("Unable to create CGEventTap! (CRITICAL)")));
}

TEST_F(EventTapManagerTest, RefusedRegistrationKeepsOneRetryAndUserTriggeredProceeds)
{
    m_tap->deregisterEventTap();
    const int installs = m_hook.installCalls;
    m_accessibilityWarning = true;
    // Five refused requests while the accessibility warning is on queue a single delayed retry and
    // make no install attempt.
    for (int i = 0; i < 5; ++i)
        m_tap->registerEventTap(false);
    EXPECT_TRUE(m_tap->isRetryPending());
    EXPECT_EQ(m_hook.installCalls, installs);
    m_accessibilityWarning = false;
    // fireRetry runs the pending retry; with the warning now cleared, that retry installs the
    // hook.
    ASSERT_TRUE(fireRetry());
    EXPECT_TRUE(m_tap->isEventTapRegistered());
    EXPECT_FALSE(fireRetry()); // one retry, not five
    EXPECT_EQ(m_hook.installCalls, installs + 1);
    EXPECT_FALSE(m_tap->isRetryPending());
    EXPECT_EQ(newLog().count(QStringLiteral("Retrying event tap registration after delay")), 1);

    m_tap->deregisterEventTap();
    m_accessibilityWarning = true;
    // A user-triggered registration goes ahead despite the warning and installs at once, leaving
    // no retry queued.
    m_tap->registerEventTap(true);
    EXPECT_TRUE(m_tap->isEventTapRegistered());
    EXPECT_FALSE(m_tap->isRetryPending());
}

TEST_F(EventTapManagerTest, AccessibilityWarningRemovesTheTapAndPassesTheEvent)
{
    addRow(QStringLiteral("recordAndTranscribe"), QStringLiteral("F12"), 111);
    m_keyboard->updateKeysSetFromUserShortcuts();
    m_accessibilityWarning = true;
    // An event arriving while the warning is on makes the manager drop its tap and pass the event
    // on, so even a bound key triggers no action.
    EXPECT_FALSE(m_hook.deliver(keyEvent(InputEventType::keyDown, 111)));
    EXPECT_FALSE(m_tap->isEventTapRegistered());
    EXPECT_FALSE(m_hook.isInstalled());
    processEvents();
    EXPECT_TRUE(m_actions->calls.empty());
}

TEST_F(EventTapManagerTest, GlobalModifierChangePassesAndFiresTenMillisecondsLater)
{
    addRow(QStringLiteral("recordAndTranscribe"), QStringLiteral(u"\u2325"), 61);
    m_keyboard->updateKeysSetFromUserShortcuts();
    // A lone-modifier shortcut is not swallowed: the flags change passes through, and the action
    // waits until the hand-over timer fires.
    EXPECT_FALSE(m_hook.deliver(flagsEvent(61, ModifierFlags::option)));
    processEvents();
    EXPECT_TRUE(m_actions->calls.empty()); // not before the hand-over delay
    ASSERT_TRUE(fireModifierHandOver());
    processEvents();
    ASSERT_EQ(m_actions->calls.size(), 1u);
    EXPECT_EQ(m_actions->calls.front().what, QStringLiteral("handleRecording"));
    // Flags falling back to 0 on the same code count as its release and produce the key-up action
    // after another hand-over.
    EXPECT_FALSE(m_hook.deliver(flagsEvent(61, 0)));
    ASSERT_TRUE(fireModifierHandOver());
    processEvents();
    ASSERT_EQ(m_actions->calls.size(), 2u);
    EXPECT_EQ(m_actions->calls.back().what, QStringLiteral("handleRecordingKeyUp"));

    // Another key within the 10 ms (here: a key of no shortcut) cancels the hand-over.
    for (const bool byActivity : {true, false}) {
        m_actions->calls.clear();
        EXPECT_FALSE(m_hook.deliver(flagsEvent(61, ModifierFlags::option)));
        if (byActivity)
            m_hook.keyActivity();
        else
            EXPECT_FALSE(m_tap->shouldSwallowKeyEvent(
                keyEvent(InputEventType::keyDown, 0, ModifierFlags::option, QStringLiteral("a")), true));
        EXPECT_FALSE(fireModifierHandOver());
        processEvents();
        EXPECT_TRUE(m_actions->calls.empty());
    }
}

TEST_F(EventTapManagerTest, ReleasingTheSingleModifierEndsTheHoldWhateverElseIsHeld)
{
    // Right Alt bound alone, hold mode. Its release must stop the recording with Shift or Control
    // still down, and a key typed right after the release must not cancel it.
    struct Case {
        const char *name;
        ModifierFlags::Flags heldAtRelease;
        bool keyRightAfterRelease;
    };
    const Case cases[] = {
        {"right Alt released alone", 0, false},
        {"with Shift held", ModifierFlags::shift, false},
        {"with Control held", ModifierFlags::control, false},
        {"with Shift held, a key typed at once", ModifierFlags::shift, true},
    };
    auto row = addRow(QStringLiteral("recordAndTranscribe"), QStringLiteral(u"\u2325"), 61);
    row->setHold(true);
    save();
    m_keyboard->updateKeysSetFromUserShortcuts();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_actions->calls.clear();
        // Pressing the bound code hands over handleRecording with hold set, because the row was
        // saved with hold before the key set was rebuilt.
        EXPECT_FALSE(m_hook.deliver(modifierEvent(61, true)));
        ASSERT_TRUE(fireModifierHandOver());
        processEvents();
        ASSERT_EQ(m_actions->calls.size(), 1u);
        EXPECT_EQ(m_actions->calls.back().what, QStringLiteral("handleRecording"));
        EXPECT_TRUE(m_actions->calls.back().hold);

        // The other modifier goes down while right Alt is held (not a bound key: passed on).
        const std::uint16_t other = c.heldAtRelease == ModifierFlags::shift ? 56 : 59;
        if (c.heldAtRelease) {
            EXPECT_FALSE(m_hook.deliver(modifierEvent(other, true, ModifierFlags::option)));
        }
        // The release event still carries Shift or Control, so ending the hold cannot depend on
        // the flags being all clear.
        EXPECT_FALSE(m_hook.deliver(modifierEvent(61, false, c.heldAtRelease)));
        if (c.keyRightAfterRelease) {
            m_hook.keyActivity();
            EXPECT_FALSE(m_tap->shouldSwallowKeyEvent(
                keyEvent(InputEventType::keyDown, 0, c.heldAtRelease, QStringLiteral("A")), true));
        }
        // The return of fireModifierHandOver is not checked: the key-up is required whether or not
        // a timer was still pending after the typed key.
        fireModifierHandOver();
        processEvents();
        ASSERT_EQ(m_actions->calls.size(), 2u);
        EXPECT_EQ(m_actions->calls.back().what, QStringLiteral("handleRecordingKeyUp"));
        if (c.heldAtRelease) {
            EXPECT_FALSE(m_hook.deliver(modifierEvent(other, false)));
        }
        // Releasing the other modifier afterwards must fire nothing more, so the count stays at
        // two.
        fireModifierHandOver();
        processEvents();
        EXPECT_EQ(m_actions->calls.size(), 2u);
    }
}

TEST_F(EventTapManagerTest, BoundPlainKeyIsSwallowedWhenGlobalAndPassedOtherwise)
{
    addRow(QStringLiteral("recordAndTranscribe"), QStringLiteral("F12"), 111);
    m_keyboard->updateKeysSetFromUserShortcuts();
    // Binding a plain key routes exactly that code through the hook.
    EXPECT_EQ(m_hook.routedKeys, (std::set<std::uint16_t>{111}));
    // As a global shortcut, press and release are both swallowed and each produces one action.
    EXPECT_TRUE(m_hook.deliver(keyEvent(InputEventType::keyDown, 111)));
    EXPECT_TRUE(m_hook.deliver(keyEvent(InputEventType::keyUp, 111)));
    processEvents();
    EXPECT_EQ(m_actions->calls.size(), 2u);

    // This application in front (pointer away from the AI tab): the key is the window's.
    m_handleAsGlobal = false;
    m_actions->calls.clear();
    // With m_handleAsGlobal false the key passes on, though currentEvent still records it.
    EXPECT_FALSE(m_hook.deliver(keyEvent(InputEventType::keyDown, 111)));
    EXPECT_EQ(m_tap->currentEvent().keyCode, 111); // still seen
    processEvents();
    EXPECT_TRUE(m_actions->calls.empty());
}

TEST_F(EventTapManagerTest, RecordingBuildsTheTextOfEachEvent)
{
    // In recording mode every event below is swallowed and currentString is rebuilt from it;
    // specialKeyCode stays none for these ordinary keys.
    m_tap->setIsRecording(true);
    const auto opt = ModifierFlags::option;
    const auto ctl = ModifierFlags::control;
    const auto sh = ModifierFlags::shift;
    const auto cmd = ModifierFlags::command;
    struct Step {
        InputEvent event;
        QString text;
    };
    struct Case {
        const char *name;
        std::vector<Step> steps;
    };
    // Each case lists steps in order, with the text expected after each. Modifiers come first in
    // one fixed order, then the key in upper case, which follows the characters ignoring modifiers
    // when Option or Control is held. Named keys take their display string even with no
    // characters. A key-up leaves the text as it was, and releasing the last modifier empties it.
    const Case cases[] = {
        {"Option then S",
         {{flagsEvent(58, opt), QStringLiteral(u"\u2325")},
          {chars(InputEventType::keyDown, 1, opt, QStringLiteral(u"\u00DF"), QStringLiteral("s")),
           QStringLiteral(u"\u2325S")},
          {chars(InputEventType::keyUp, 1, opt, QStringLiteral(u"\u00DF"), QStringLiteral("s")),
           QStringLiteral(u"\u2325S")},
          {flagsEvent(58, 0), QString()}}},
        {"Control Option S uses the characters ignoring modifiers",
         {{chars(InputEventType::keyDown, 1, ctl | opt, QStringLiteral("\x13"), QStringLiteral("s")),
           QStringLiteral(u"\u2303\u2325S")}}},
        {"Shift A uses the typed character",
         {{chars(InputEventType::keyDown, 0, sh, QStringLiteral("A"), QStringLiteral("A")),
           QStringLiteral(u"\u21E7A")}}},
        {"all four modifiers in their order",
         {{chars(InputEventType::keyDown, 0, cmd | sh | opt | ctl, QStringLiteral("a"), QStringLiteral("a")),
           QStringLiteral(u"\u2303\u2325\u21E7\u2318A")}}},
        {"named keys take their symbol",
         {{chars(InputEventType::keyDown, 111, ctl, QString(), QString()), QStringLiteral(u"\u2303F12")},
          {chars(InputEventType::keyDown, 123, 0, QString(), QString()), QStringLiteral(u"\u2190")},
          {chars(InputEventType::keyDown, 82, 0, QStringLiteral("0"), QStringLiteral("0")), QStringLiteral("0")}}},
        {"a digit key",
         {{chars(InputEventType::keyDown, 18, 0, QStringLiteral("1"), QStringLiteral("1")), QStringLiteral("1")}}},
        {"a key that types nothing shows only the modifiers",
         {{keyEvent(InputEventType::keyDown, 111, ctl), QStringLiteral(u"\u2303")}}},
        {"right Option alone", {{flagsEvent(61, opt), QStringLiteral(u"\u2325")}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto &step : c.steps) {
            EXPECT_TRUE(m_hook.deliver(step.event));
            EXPECT_EQ(m_tap->currentString(), step.text);
            EXPECT_EQ(m_tap->specialKeyCode(), SpecialKeycode::none);
        }
    }
    // None of these keys is refused, so no sound was played.
    EXPECT_TRUE(m_sounds.isEmpty());
}

TEST_F(EventTapManagerTest, RecordingSpecialAndBlockedKeys)
{
    m_tap->setIsRecording(true);
    QSignalSpy special(m_tap.get(), &EventTapManager::specialKeyCodeChanged);
    struct Case {
        InputEvent event;
        SpecialKeycode expected;
    };
    const Case cases[] = {
        {keyEvent(InputEventType::keyDown, 53), SpecialKeycode::escape},
        {keyEvent(InputEventType::keyDown, 36), SpecialKeycode::enter},
        {keyEvent(InputEventType::keyDown, 51), SpecialKeycode::backspace},
        {keyEvent(InputEventType::keyDown, 48, ModifierFlags::command), SpecialKeycode::tab}, // Command+Tab is Tab here
    };
    for (const auto &c : cases) {
        // Reset before each case so the expected value cannot be left over from the previous case.
        m_tap->setSpecialKeyCode(SpecialKeycode::none);
        EXPECT_TRUE(m_hook.deliver(c.event));
        EXPECT_EQ(m_tap->specialKeyCode(), c.expected);
        // The key's release is swallowed and changes nothing.
        InputEvent release = c.event;
        release.type = InputEventType::keyUp;
        EXPECT_TRUE(m_hook.deliver(release));
        EXPECT_EQ(m_tap->specialKeyCode(), c.expected);
    }
    // Space is refused: swallowed, the text holds only the modifiers, a warning and "Basso".
    EXPECT_TRUE(m_hook.deliver(keyEvent(InputEventType::keyDown, 49, ModifierFlags::option, QStringLiteral(" "))));
    EXPECT_EQ(m_tap->currentString(), QStringLiteral(u"\u2325"));
    // The refusal is decided before the text is built, so only the Option modifier shows and the
    // space never appears.
    EXPECT_TRUE(newLog().contains(
        QStringLiteral("EventTapManager.shouldSwallowKeyEvent() - blocked keyCode 49, swallowing early")));
    processEvents();
    EXPECT_EQ(m_sounds, QStringList{QStringLiteral("Basso")});
}

TEST_F(EventTapManagerTest, NotRecordingAndNotGlobalEverythingPasses)
{
    m_handleAsGlobal = false;
    // Neither recording nor global: code 53, which gives escape while recording, passes and sets
    // nothing, yet currentEvent still tracks the last event.
    EXPECT_FALSE(m_hook.deliver(keyEvent(InputEventType::keyDown, 53)));
    EXPECT_FALSE(m_hook.deliver(flagsEvent(61, ModifierFlags::option)));
    EXPECT_EQ(m_tap->currentEvent().keyCode, 61);
    EXPECT_EQ(m_tap->specialKeyCode(), SpecialKeycode::none);
    EXPECT_EQ(m_tap->currentString(), QString());
}

TEST_F(EventTapManagerTest, RecordingTakesTheKeyboardAndThePrimaryInputSourceAndGivesThemBack)
{
    m_layout->current = 1; // German
    // This window id is the one the hook grabs the keyboard for once recording starts.
    m_tap->setRecordingWindow(0x1234);
    m_tap->setIsRecording(true);
    EXPECT_TRUE(m_hook.isKeyboardGrabbed());
    EXPECT_EQ(m_hook.keyboardGrabWindow, 0x1234u);
    // Starting to record switches to the primary source (index 0) and keeps the user's source to
    // restore later.
    EXPECT_EQ(m_layout->current, 0);
    EXPECT_EQ(m_tap->savedInputSource()->name, QStringLiteral("German"));
    // Recording again (after Backspace) keeps the user's own source.
    m_tap->setIsRecording(true);
    EXPECT_EQ(m_tap->savedInputSource()->name, QStringLiteral("German"));
    // Stopping releases the grab, selects the saved source again and clears the saved value.
    m_tap->setIsRecording(false);
    EXPECT_FALSE(m_hook.isKeyboardGrabbed());
    EXPECT_EQ(m_layout->current, 1);
    EXPECT_FALSE(m_tap->savedInputSource());
    // While the keyboard is taken, keys go to the recorder even when shortcuts would act globally.
    m_handleAsGlobal = true;
    m_tap->setIsRecording(true);
    // Swallowed and recorded even with m_handleAsGlobal true, because recording takes precedence
    // over global handling.
    EXPECT_TRUE(m_hook.deliver(flagsEvent(59, ModifierFlags::control)));
    EXPECT_EQ(m_tap->currentString(), QStringLiteral(u"\u2303"));
    m_tap->setIsRecording(false);
}

TEST_F(EventTapManagerTest, RoutedKeysFollowTheRowsAndRefusalsAreReported)
{
    QSignalSpy refused(m_tap.get(), &EventTapManager::grabRefused);
    // Code 122 is marked as held by another client, so the grab for its row fails.
    m_hook.keysHeldElsewhere = {122};
    addRow(QStringLiteral("recordAndTranscribe"), QStringLiteral(u"\u2325"), 61);
    addRow(QStringLiteral("showHistory"), QStringLiteral("F12"), 111);
    addRow(QStringLiteral("showHistory"), QStringLiteral("F1"), 122);
    m_keyboard->updateKeysSetFromUserShortcuts();
    // Only 111 ends up routed: 61 is a lone modifier and is not among the routed keys, and 122 is
    // refused. That refusal emits grabRefused once and logs the key's display text.
    EXPECT_EQ(m_hook.routedKeys, (std::set<std::uint16_t>{111}));
    EXPECT_EQ(refused.count(), 1);
    EXPECT_TRUE(newLog().contains(QStringLiteral("key F1 is held by another application")));
}

} // namespace
