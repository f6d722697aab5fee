/*
 * Exercises the mouse shortcut manager. It covers button press and release routed through the
 * event tap, the down and up timestamps, recording a button into an edited row, behaviour without
 * the cached-shortcuts hook, and which buttons the hook is asked to route. The fixture's
 * m_handleAsGlobal flag sets whether an event counts as global, and calls() turns the recorded
 * actions into their names for comparison.
 */
#include "input/InputTestFixture.h"

#include "input/InputHooks.h"

#include <QSignalSpy>

namespace {

class MouseShortcutManagerTest : public InputFixture {
protected:
    QStringList calls() const
    {
        QStringList names;
        for (const auto &call : m_actions->calls)
            names.append(call.what);
        return names;
    }
};

TEST_F(MouseShortcutManagerTest, PressAndReleaseRoutes)
{
    addRow(QStringLiteral("recordAndTranscribe"), QStringLiteral("Mouse 2"), -1, 2);
    const QString down = QStringLiteral("handleRecording");
    const QString up = QStringLiteral("handleRecordingKeyUp");
    struct Step {
        InputEvent event;
        bool global;
        bool swallowed;
        QStringList callsAfter; // cumulative
    };
    struct Case {
        const char *name;
        std::vector<Step> steps;
    };
    // A release whose press was never handled runs nothing and is not swallowed. A press taken
    // while the application was in front also leaves its release alone. A second button pressed in
    // between adds no call.
    const Case cases[] = {
        {"bound button pressed and released",
         {{mouseEvent(InputEventType::otherMouseDown, 2, 1.0), true, true, {down}},
          {mouseEvent(InputEventType::otherMouseUp, 2, 1.2), true, true, {down, up}}}},
        {"release without a pending press runs nothing and is not kept",
         {{mouseEvent(InputEventType::otherMouseUp, 2, 2.0), true, false, {}}}},
        {"unbound button: nothing happens and neither event is kept",
         {{mouseEvent(InputEventType::otherMouseDown, 3, 3.0), true, false, {}},
          {mouseEvent(InputEventType::otherMouseUp, 3, 3.1), true, false, {}}}},
        {"a second button before the release: one more key-down, one key-up for the released button",
         {{mouseEvent(InputEventType::otherMouseDown, 2, 4.0), true, true, {down}},
          {mouseEvent(InputEventType::rightMouseDown, 1, 4.1), true, false, {down}},
          {mouseEvent(InputEventType::otherMouseUp, 2, 4.2), true, true, {down, up}},
          {mouseEvent(InputEventType::rightMouseUp, 1, 4.3), true, false, {down, up}}}},
        {"pressed while this application was in front: its release goes where the press went",
         {{mouseEvent(InputEventType::otherMouseDown, 2, 5.0), false, false, {}},
          {mouseEvent(InputEventType::otherMouseUp, 2, 5.1), true, false, {}}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Calls are cleared for each case, so callsAfter counts only that case's steps.
        m_actions->calls.clear();
        for (const auto &step : c.steps) {
            m_handleAsGlobal = step.global;
            EXPECT_EQ(m_tap->eventTapCallback(step.event), step.swallowed);
            processEvents();
            EXPECT_EQ(calls(), step.callsAfter);
        }
    }
}

// Two rows share button 3 and the first one is used. A press sets tsDown and clears tsUp, and a
// release does the reverse.
TEST_F(MouseShortcutManagerTest, TimestampsAndTheFirstOfTwoRows)
{
    const auto first = addRow(QStringLiteral("showHistory"), QStringLiteral("Mouse 3"), -1, 3);
    addRow(QStringLiteral("showSubstitutions"), QStringLiteral("Mouse 3"), -1, 3);
    EXPECT_TRUE(m_mouse->handleGlobalMouseDownEvent(mouseEvent(InputEventType::otherMouseDown, 3, 7.5)));
    EXPECT_EQ(m_mouse->tsDown(), 7.5);
    EXPECT_FALSE(m_mouse->tsUp());
    EXPECT_TRUE(m_mouse->handleGlobalMouseUpEvent(mouseEvent(InputEventType::otherMouseUp, 3, 7.7)));
    EXPECT_FALSE(m_mouse->tsDown());
    EXPECT_EQ(m_mouse->tsUp(), 7.7);
    processEvents();
    ASSERT_EQ(m_actions->calls.size(), 1u); // showHistory has no key-up
    EXPECT_EQ(m_actions->calls.front().tab, ContentViewTab::history);
    // Down and up each record an active shortcut, and the first entry is the first row.
    ASSERT_EQ(m_activeShortcuts.size(), 2u);
    EXPECT_EQ(m_activeShortcuts.front(), first);
}

// While not recording, the local answer follows the global rule. While recording for a row, the
// button is written as the row's binding, the key code is cleared and the text becomes Mouse 4,
// but nothing is saved and the event is passed on.
TEST_F(MouseShortcutManagerTest, RecordingWritesTheButtonWithoutSaving)
{
    const auto row = addRow(QStringLiteral("recordAndTranscribe"), QStringLiteral(u"\u2325"), 61);
    m_handleAsGlobal = false;
    // Not recording: the answer is the global rule's.
    EXPECT_FALSE(m_mouse->handleLocalMouseDownEvent(mouseEvent(InputEventType::otherMouseDown, 2)));
    m_handleAsGlobal = true;
    EXPECT_TRUE(m_mouse->handleLocalMouseDownEvent(mouseEvent(InputEventType::otherMouseDown, 2)));
    // Recording without a row: passed on, nothing written.
    m_mouse->setRecordMouseShortcut(true);
    EXPECT_FALSE(m_mouse->handleLocalMouseDownEvent(mouseEvent(InputEventType::otherMouseDown, 2)));
    m_mouse->setRecordMouseShortcutEditingUserShortcut(row);
    EXPECT_FALSE(m_mouse->handleLocalMouseDownEvent(mouseEvent(InputEventType::otherMouseDown, 4)));
    EXPECT_EQ(row->mouseEventMouseButton(), 4);
    EXPECT_EQ(row->modifierEventKeyCode(), -1);
    EXPECT_EQ(row->shortcutString(), QStringLiteral("Mouse 4"));
    EXPECT_TRUE(row->hasChanges());
}

// Without the cached-shortcuts hook, both events pass through, no timestamp is set and each
// handler logs the missing shortcuts.
TEST_F(MouseShortcutManagerTest, WithoutTheDelegateEventsPassAndNothingIsRecorded)
{
    addRow(QStringLiteral("recordAndTranscribe"), QStringLiteral("Mouse 2"), -1, 2);
    InputHooks hooks = InputServices::inputHooks();
    hooks.cachedUserShortcuts = nullptr;
    InputServices::installInputHooks(hooks);
    EXPECT_FALSE(m_mouse->handleGlobalMouseDownEvent(mouseEvent(InputEventType::otherMouseDown, 2)));
    EXPECT_FALSE(m_mouse->handleGlobalMouseUpEvent(mouseEvent(InputEventType::otherMouseUp, 2)));
    EXPECT_FALSE(m_mouse->tsDown());
    EXPECT_FALSE(m_mouse->tsUp());
    EXPECT_TRUE(newLog().contains(QStringLiteral("handleGlobalMouseDownEvent() - cachedUserShortcuts is nil")));
    EXPECT_TRUE(newLog().contains(QStringLiteral("handleGlobalMouseUpEvent() - cachedUserShortcuts is nil")));
}

// The routed buttons follow the store after each save, and the right button is routed only while a
// row holds it. A button held by another application emits grabRefused once and is logged.
TEST_F(MouseShortcutManagerTest, OnlyBoundButtonsAreRoutedAndTheRightButtonOnlyWhenARowHoldsIt)
{
    addRow(QStringLiteral("recordAndTranscribe"), QStringLiteral("Mouse 2"), -1, 2);
    EXPECT_EQ(m_hook.routedButtons, (std::set<int>{2}));
    const auto row = addRow(QStringLiteral("showHistory"), QStringLiteral("Mouse 1"), -1, 1);
    EXPECT_EQ(m_hook.routedButtons, (std::set<int>{1, 2}));
    row->setMouseEventMouseButton(-1);
    save();
    EXPECT_EQ(m_hook.routedButtons, (std::set<int>{2}));
    // A button another application holds is reported.
    m_hook.buttonsHeldElsewhere = {3};
    QSignalSpy refused(m_tap.get(), &EventTapManager::grabRefused);
    addRow(QStringLiteral("showHistory"), QStringLiteral("Mouse 3"), -1, 3);
    EXPECT_EQ(refused.count(), 1);
    EXPECT_TRUE(newLog().contains(QStringLiteral("mouse button 3 is held by another application")));
}

} // namespace
