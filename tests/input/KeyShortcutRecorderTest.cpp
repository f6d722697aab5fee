/*
 * Drives KeyShortcutRecorder fields inside a real window against the fixture's fake hook. A click
 * starts recording and grabs the keyboard, and synthetic events are delivered through the hook as
 * if typed. Enter, Escape, Tab, clicks elsewhere, hiding the window or deleting the field end
 * recording. Each test then checks the stored row, the registered combination, the keys and
 * buttons routed to the hook, the field's drawn and accessible text, and the sounds played.
 * Refusals must leave the row and its registrations untouched, while an accepted binding replaces
 * whatever kind the row held before.
 */
#include "input/InputTestFixture.h"

#include "input/KeyShortcutRecorder.h"
#include "input/ShortcutRecordingState.h"

#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

namespace {

// Adds a window with a line edit, so clicks can land outside the fields; one
// ShortcutRecordingState is shared by every field the test makes.
class KeyShortcutRecorderTest : public InputFixture {
protected:
    void SetUp() override
    {
        InputFixture::SetUp();
        m_window = std::make_unique<QWidget>();
        // The layout and line edit are parented to the window, so resetting m_window deletes them
        // along with every field.
        m_layoutBox = new QVBoxLayout(m_window.get()); // owned by the window
        m_other = new QLineEdit(m_window.get());
        m_layoutBox->addWidget(m_other);
    }
    void TearDown() override
    {
        // The window and all recorders go before the base TearDown, so no recorder outlives the
        // tap and managers it holds references to.
        m_window.reset();
        InputFixture::TearDown();
    }

    KeyShortcutRecorder *field(const std::shared_ptr<UserShortcut> &row)
    {
        // Each call makes another field parented to the window and shows it, so several rows can
        // have fields at once; the window owns them.
        auto *recorder =
            new KeyShortcutRecorder(row, *m_context, *m_tap, *m_keyboard, *m_mouse, m_state, m_window.get());
        m_layoutBox->addWidget(recorder);
        m_window->show();
        return recorder;
    }

    void click(QWidget *widget, Qt::MouseButton button = Qt::LeftButton, QPoint at = QPoint(10, 5))
    {
        QTest::mouseClick(widget, button, Qt::NoModifier, at);
    }

    // deliver reports whether the hook swallowed the event, and while recording every press must
    // be swallowed.
    void press(const InputEvent &event) { EXPECT_TRUE(m_hook.deliver(event)) << "a recorded key must be swallowed"; }
    // A special key ends or steers recording on its press; its release goes wherever the keyboard is then.
    void special(std::uint16_t code)
    {
        press(keyEvent(InputEventType::keyDown, code));
        // The release's result is ignored, because the press may already have ended recording or
        // moved it.
        m_hook.deliver(keyEvent(InputEventType::keyUp, code));
    }

    // Control and Option down, S down and up, Option and Control up.
    void typeControlOptionS()
    {
        // Each modifier press reports the accumulated flags, S (code 1) goes down and up with both
        // flags, and the releases drop one flag at a time until none remain.
        press(flagsEvent(59, ModifierFlags::control));
        press(flagsEvent(58, ModifierFlags::control | ModifierFlags::option));
        press(keyEvent(InputEventType::keyDown, 1, ModifierFlags::control | ModifierFlags::option,
                       QStringLiteral("\x13"), QStringLiteral("s")));
        press(keyEvent(InputEventType::keyUp, 1, ModifierFlags::control | ModifierFlags::option, QStringLiteral("\x13"),
                       QStringLiteral("s")));
        press(flagsEvent(58, ModifierFlags::control));
        press(flagsEvent(59, 0));
    }

    void typeAltS()
    {
        press(flagsEvent(58, ModifierFlags::option));
        press(keyEvent(InputEventType::keyDown, 1, ModifierFlags::option, QStringLiteral(u"\u00DF"),
                       QStringLiteral("s")));
        press(
            keyEvent(InputEventType::keyUp, 1, ModifierFlags::option, QStringLiteral(u"\u00DF"), QStringLiteral("s")));
        press(flagsEvent(58, 0));
    }

    // Everything a refusal must leave unchanged: key code, text, side, mouse button and the
    // registered combination; the defaulted == compares all five.
    struct Snapshot {
        int code;
        std::optional<QString> text;
        std::optional<QString> side;
        int button;
        std::optional<KeyCombination> combination;
        bool operator==(const Snapshot &) const = default;
    };
    Snapshot snapshot(const std::shared_ptr<UserShortcut> &row)
    {
        // registryName is dereferenced unchecked, so the row must have a registry name.
        return {row->modifierEventKeyCode(), row->shortcutString(), row->singleModifierDirection(),
                row->mouseEventMouseButton(), m_registry->getShortcut(*KeyboardShortcutManager::registryName(*row))};
    }

    void expectRecordingOver(KeyShortcutRecorder *recorder)
    {
        // Checks all six signs of recording: the field, the shared state, the tap, the keyboard
        // grab and both mouse recording flags.
        EXPECT_FALSE(recorder->isRecordingThisRow());
        EXPECT_FALSE(m_state.recordingShortcutUUID());
        EXPECT_FALSE(m_tap->isRecording());
        EXPECT_FALSE(m_hook.isKeyboardGrabbed()) << "the keyboard must be given back";
        EXPECT_FALSE(m_mouse->recordMouseShortcut());
        EXPECT_FALSE(m_mouse->recordMouseShortcutEditingUserShortcut());
    }

    std::unique_ptr<QWidget> m_window;
    QVBoxLayout *m_layoutBox = nullptr;
    QLineEdit *m_other = nullptr;
    ShortcutRecordingState m_state;
};

TEST_F(KeyShortcutRecorderTest, ControlOptionSIsShownJoinedStoredPlainAndFiresGlobally)
{
    const auto row = addRow(QStringLiteral("showHistory"), QString());
    auto *recorder = field(row);
    click(recorder);
    // Stops the test here, since the rest assumes the click started recording.
    ASSERT_TRUE(recorder->isRecordingThisRow());
    EXPECT_TRUE(m_tap->isRecording());
    EXPECT_TRUE(m_hook.isKeyboardGrabbed());
    EXPECT_TRUE(recorder->isCursorBlinking());

    typeControlOptionS();
    // Releasing the modifiers must not shorten the text, so the full combination is still what
    // Enter will save.
    EXPECT_EQ(recorder->currentString(), QStringLiteral(u"\u2303\u2325S")); // releases did not shorten it
    EXPECT_EQ(recorder->displayText(), QStringLiteral("Ctrl+Alt+S"));
    EXPECT_EQ(recorder->accessibleName(), recorder->displayText()) << "screen readers read what is drawn";
    special(36); // Enter

    expectRecordingOver(recorder);
    EXPECT_EQ(row->shortcutString(), QStringLiteral(u"\u2303\u2325S"));
    EXPECT_EQ(row->modifierEventKeyCode(), -1);
    // The recorder saved the row itself; no unsaved changes remain.
    EXPECT_FALSE(row->hasChanges());
    // Key 1 is the S pressed in typeControlOptionS, held with control and option.
    const KeyCombination combination{1, ModifierFlags::control | ModifierFlags::option};
    EXPECT_EQ(m_registry->getShortcut(*KeyboardShortcutManager::registryName(*row)), combination);
    EXPECT_EQ(recorder->displayText(), QStringLiteral("Ctrl+Alt+S"));
    EXPECT_EQ(recorder->accessibleName(), recorder->displayText());
    // The first binding in the last row added an empty row below it.
    EXPECT_EQ(rows().size(), 2u);

    // A true result means the hook had this combination registered; press and release together
    // must produce exactly one action, opening the history tab.
    ASSERT_TRUE(m_hook.pressHotKey(combination, true));
    m_hook.pressHotKey(combination, false);
    ASSERT_EQ(m_actions->calls.size(), 1u);
    EXPECT_EQ(m_actions->calls.front().tab, ContentViewTab::history);
}

TEST_F(KeyShortcutRecorderTest, RefusalsLeaveTheRowExactlyAsItWas)
{
    addRow(QStringLiteral("recordAndProcessWithAI"), QStringLiteral(u"\u2325S")); // holds the text ⌥S
    // Right Alt (code 61) as a single modifier, with its side stored and saved.
    const auto rightOption = addRow(QStringLiteral("recordAndTranscribe"), QStringLiteral(u"\u2325"), 61);
    rightOption->setSingleModifierDirection(QStringLiteral("right"));
    save();
    addRow(QStringLiteral("showHistory"), QStringLiteral("Q elsewhere"), 0); // holds the A key under another text
    const auto row = addRow(QStringLiteral("showSubstitutions"), QStringLiteral(u"\u2303\u2325U"));
    // Key 32 with control and option matches the row's stored ⌃⌥U; configureHotKeyHandlers
    // registers it with the hook, which the checks after the loop rely on.
    m_registry->setShortcut(KeyCombination{32, ModifierFlags::control | ModifierFlags::option},
                            *KeyboardShortcutManager::registryName(*row));
    m_keyboard->configureHotKeyHandlers();
    addRow(QStringLiteral("showHistory"), QString());          // the blank last row
    m_hook.heldElsewhere.insert({13, ModifierFlags::command}); // another application holds ⌘W
    m_hook.keysHeldElsewhere.insert(11);                       // ... the B key
    m_hook.buttonsHeldElsewhere.insert(3);                     // ... the back button
    auto *recorder = field(row);
    // Taken after all setup, so each case is compared against the row as it was before any
    // recording.
    const Snapshot before = snapshot(row);

    struct Case {
        const char *name;
        std::function<void()> type;
    };
    const Case cases[] = {
        {"another row's combination", [this] { typeAltS(); }},
        {"another row's single modifier", [this] { press(flagsEvent(61, ModifierFlags::option)); }},
        {"modifiers alone",
         [this] {
             press(flagsEvent(59, ModifierFlags::control));
             press(flagsEvent(58, ModifierFlags::control | ModifierFlags::option));
             press(flagsEvent(58, ModifierFlags::control));
             press(flagsEvent(59, 0));
         }},
        {"a combination another application holds",
         [this] {
             press(keyEvent(InputEventType::keyDown, 13, ModifierFlags::command, QStringLiteral("w"),
                            QStringLiteral("w")));
         }},
        {"a key another row uses",
         [this] { press(keyEvent(InputEventType::keyDown, 0, 0, QStringLiteral("a"), QStringLiteral("a"))); }},
        {"a key another application holds",
         [this] { press(keyEvent(InputEventType::keyDown, 11, 0, QStringLiteral("b"), QStringLiteral("b"))); }},
        {"a mouse button another application holds", [&] { click(recorder, Qt::BackButton); }},
        {"a mouse button, then Escape",
         [&] {
             click(recorder, Qt::MiddleButton);
             // The button shows while recording, but the Escape that follows discards it.
             EXPECT_EQ(recorder->displayText(), QStringLiteral("Mouse 2"));
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared per case, so only this case's refusal sound counts.
        m_sounds.clear();
        // Each case starts a new recording on the same field.
        click(recorder);
        ASSERT_TRUE(m_hook.isKeyboardGrabbed());
        c.type();
        // Only the Escape case ends with 53; every other case presses Enter (36), so each refusal
        // happens on an attempt to save.
        special(std::string_view(c.name).find("Escape") != std::string_view::npos ? 53 : 36);
        processEvents();
        expectRecordingOver(recorder);
        EXPECT_TRUE(snapshot(row) == before);
        EXPECT_FALSE(row->hasChanges());
        EXPECT_EQ(recorder->displayText(), QStringLiteral("Ctrl+Alt+U"));
        EXPECT_EQ(recorder->accessibleName(), recorder->displayText());
        // Every case except Escape must play a sound; cancelling with Escape is silent.
        EXPECT_EQ(m_sounds.isEmpty(), std::string_view(c.name).find("Escape") != std::string_view::npos);
    }
    // The row still fires by its combination, and only by it.
    EXPECT_TRUE(m_hook.hotKeys.count({32, ModifierFlags::control | ModifierFlags::option}));
    EXPECT_FALSE(m_hook.hotKeys.count({13, ModifierFlags::command}));
}

TEST_F(KeyShortcutRecorderTest, SingleModifiersAreStoredWithTheirSide)
{
    const auto left = addRow(QStringLiteral("recordAndTranscribe"), QString());
    const auto right = addRow(QStringLiteral("voiceToDialog"), QString());
    addRow(QStringLiteral("showHistory"), QString());
    auto *leftField = field(left);
    auto *rightField = field(right);

    click(rightField);
    // Code 61 with option alone is the right-side single modifier, shown with its side.
    press(flagsEvent(61, ModifierFlags::option));
    EXPECT_EQ(rightField->displayText(), QStringLiteral("Right Alt"));
    press(flagsEvent(61, 0)); // releasing empties the tap's text; the field keeps ⌥
    special(36);
    EXPECT_EQ(right->shortcutString(), QStringLiteral(u"\u2325"));
    EXPECT_EQ(right->singleModifierDirection(), QStringLiteral("right"));
    EXPECT_EQ(right->modifierEventKeyCode(), 61);
    EXPECT_EQ(rightField->displayText(), QStringLiteral("Right Alt"));

    // The same modifier on the other side is another binding.
    click(leftField);
    // Left Alt (code 58); the row is stored with side left, and both keys end up in keysSet.
    press(flagsEvent(58, ModifierFlags::option));
    special(36);
    EXPECT_EQ(left->modifierEventKeyCode(), 58);
    EXPECT_EQ(left->singleModifierDirection(), QStringLiteral("left"));
    EXPECT_EQ(m_keyboard->keysSet(), (std::set<std::uint16_t>{58, 61}));
    // The same modifier on two sides is never treated as a clash, so neither save plays a sound.
    EXPECT_TRUE(m_sounds.isEmpty());
}

TEST_F(KeyShortcutRecorderTest, RowsStoredInGlyphsShowWordsAndStillRefuseTheSameCombination)
{
    // Rows as earlier builds stored them: glyph texts, a side for the single modifier.
    const auto stored = addRow(QStringLiteral("recordAndProcessWithAI"), QStringLiteral(u"\u2325\u21E7S"));
    const auto rightOption = addRow(QStringLiteral("recordAndTranscribe"), QStringLiteral(u"\u2325"), 61);
    rightOption->setSingleModifierDirection(QStringLiteral("right"));
    const auto row = addRow(QStringLiteral("showHistory"), QString());
    addRow(QStringLiteral("showSubstitutions"), QString());
    save();
    // Rows stored with glyphs still display as words.
    EXPECT_EQ(field(stored)->displayText(), QStringLiteral("Alt+Shift+S"));
    EXPECT_EQ(field(rightOption)->displayText(), QStringLiteral("Right Alt"));

    // Alt+Shift+S recorded now is the stored combination: refused, nothing changes.
    auto *recorder = field(row);
    click(recorder);
    press(flagsEvent(58, ModifierFlags::option));
    press(flagsEvent(56, ModifierFlags::option | ModifierFlags::shift));
    // Left Alt, then Shift, then S; the produced character differs, but the recorded text matches
    // the stored row's ⌥⇧S.
    press(keyEvent(InputEventType::keyDown, 1, ModifierFlags::option | ModifierFlags::shift, QStringLiteral(u"\u00CD"),
                   QStringLiteral("s")));
    EXPECT_EQ(recorder->currentString(), QStringLiteral(u"\u2325\u21E7S"));
    EXPECT_EQ(recorder->displayText(), QStringLiteral("Alt+Shift+S"));
    special(36);
    expectRecordingOver(recorder);
    EXPECT_FALSE(m_sounds.isEmpty()) << "a refusal is heard";
    // The refused row stays blank, and its field shows nothing.
    EXPECT_EQ(row->shortcutString(), QString());
    EXPECT_EQ(recorder->displayText(), QString());
    EXPECT_EQ(stored->shortcutString(), QStringLiteral(u"\u2325\u21E7S"));
}

TEST_F(KeyShortcutRecorderTest, EveryWayOutEndsRecordingAndGivesTheKeyboardBack)
{
    const auto first = addRow(QStringLiteral("showHistory"), QStringLiteral(u"\u2325H"));
    const auto second = addRow(QStringLiteral("showSubstitutions"), QStringLiteral(u"\u2325J"));
    auto *firstField = field(first);
    auto *secondField = field(second);
    struct Case {
        const char *name;
        std::function<void()> leave;
    };
    const Case cases[] = {
        {"Enter", [this] { special(36); }},
        {"Escape", [this] { special(53); }},
        {"Tab from the last row",
         [&] {
             // The second field is clicked first, moving recording off the first; Tab on the last
             // row then ends recording instead of moving it.
             click(secondField);
             special(48);
         }},
        {"a click elsewhere in the application", [this] { click(m_other); }},
        {"a click in another application", [this] { m_hook.pointerPress(0, QPoint(-500, -500)); }},
        {"closing the window", [this] { m_window->hide(); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Shown again each round, because the closing case hides the window.
        m_window->show();
        click(firstField);
        ASSERT_TRUE(m_hook.isKeyboardGrabbed());
        c.leave();
        processEvents();
        // Both fields are checked, since a case may have moved recording to the second one.
        expectRecordingOver(firstField);
        expectRecordingOver(secondField);
    }
    // Tab moves recording to the next row, which then holds the keyboard.
    m_window->show();
    click(firstField);
    // Tab (48) from the first field.
    special(48);
    EXPECT_TRUE(secondField->isRecordingThisRow());
    EXPECT_TRUE(m_hook.isKeyboardGrabbed());
    // A click on another field moves recording there.
    click(firstField);
    EXPECT_TRUE(firstField->isRecordingThisRow());
    EXPECT_FALSE(secondField->isRecordingThisRow());
    EXPECT_TRUE(m_hook.isKeyboardGrabbed());
    // A field that goes away while recording gives the keyboard back too.
    delete firstField;
    EXPECT_FALSE(m_hook.isKeyboardGrabbed());
    EXPECT_FALSE(m_tap->isRecording());
    EXPECT_EQ(first->shortcutString(), QStringLiteral(u"\u2325H"));
    EXPECT_EQ(second->shortcutString(), QStringLiteral(u"\u2325J"));
}

TEST_F(KeyShortcutRecorderTest, MouseButtonsAndTheClearButton)
{
    const auto row = addRow(QStringLiteral("recordAndTranscribe"), QStringLiteral(u"\u2325"), 61);
    addRow(QStringLiteral("showHistory"), QString());
    // The row starts with a single modifier and a registered Alt+S; recording a mouse button must
    // clear both.
    m_registry->setShortcut(KeyCombination{1, ModifierFlags::option}, *KeyboardShortcutManager::registryName(*row));
    auto *recorder = field(row);
    click(recorder);
    click(recorder, Qt::MiddleButton);
    EXPECT_EQ(recorder->displayText(), QStringLiteral("Mouse 2"));
    special(36);
    expectRecordingOver(recorder);
    EXPECT_EQ(row->mouseEventMouseButton(), 2);
    EXPECT_EQ(row->modifierEventKeyCode(), -1);
    EXPECT_FALSE(row->singleModifierDirection());
    EXPECT_FALSE(m_registry->getShortcut(*KeyboardShortcutManager::registryName(*row)));
    // Only button 2 is routed to the hook.
    EXPECT_EQ(m_hook.routedButtons, (std::set<int>{2}));
    EXPECT_EQ(recorder->displayText(), QStringLiteral("Mouse 2"));

    // The clear button empties the binding and keeps the row recording.
    const QRect clear(recorder->width() - 19, 0, 19, recorder->height());
    click(recorder, Qt::LeftButton, clear.center());
    EXPECT_TRUE(recorder->isRecordingThisRow());
    EXPECT_EQ(recorder->currentString(), QString());
    // Clearing writes to the row right away, before Enter is pressed.
    EXPECT_EQ(row->shortcutString(), QString());
    EXPECT_EQ(row->mouseEventMouseButton(), -1);
    special(36);
    expectRecordingOver(recorder);
    EXPECT_EQ(recorder->displayText(), QString());
    // After clearing and saving, no button stays routed.
    EXPECT_TRUE(m_hook.routedButtons.empty());
}

TEST_F(KeyShortcutRecorderTest, ChangingFromAKeyToACombinationAndBack)
{
    const auto row = addRow(QStringLiteral("recordAndTranscribe"), QStringLiteral("1"), 18);
    addRow(QStringLiteral("showHistory"), QString());
    // Loads keysSet from the rows, so key 18 is routed before recording starts.
    m_keyboard->updateKeysSetFromUserShortcuts();
    EXPECT_EQ(m_hook.routedKeys, (std::set<std::uint16_t>{18}));
    auto *recorder = field(row);
    click(recorder);
    typeAltS();
    special(36);
    // A combination replaces the single key: the key code becomes -1, keysSet and the routed keys
    // empty, and Alt+S is registered.
    EXPECT_EQ(row->modifierEventKeyCode(), -1);
    EXPECT_EQ(m_keyboard->keysSet(), (std::set<std::uint16_t>{}));
    EXPECT_TRUE(m_hook.routedKeys.empty());
    EXPECT_TRUE(m_hook.hotKeys.count({1, ModifierFlags::option}));
    click(recorder);
    // Keypad 0 is code 82; saving it as a single key drops the combination again.
    press(keyEvent(InputEventType::keyDown, 82, 0, QStringLiteral("0"), QStringLiteral("0"))); // keypad 0
    special(36);
    EXPECT_EQ(row->modifierEventKeyCode(), 82);
    EXPECT_EQ(row->shortcutString(), QStringLiteral("0"));
    // The combination went with the change: what is shown is what fires.
    EXPECT_FALSE(m_registry->getShortcut(*KeyboardShortcutManager::registryName(*row)));
    EXPECT_TRUE(m_hook.hotKeys.empty());
}

TEST_F(KeyShortcutRecorderTest, LookingInWithoutPressingAnythingKeepsTheBinding)
{
    const auto row = addRow(QStringLiteral("showHistory"), QStringLiteral(u"\u2325H"));
    addRow(QStringLiteral("showHistory"), QString());
    const KeyCombination altH{4, ModifierFlags::option};
    m_registry->setShortcut(altH, *KeyboardShortcutManager::registryName(*row));
    m_keyboard->configureHotKeyHandlers();
    auto *recorder = field(row);
    // Two ways out, a click elsewhere and Enter, each without pressing anything; the binding, its
    // registration and its text must survive both.
    for (const auto &leave : std::vector<std::function<void()>>{[this] { click(m_other); }, [this] { special(36); }}) {
        click(recorder);
        leave();
        expectRecordingOver(recorder);
        EXPECT_EQ(m_registry->getShortcut(*KeyboardShortcutManager::registryName(*row)), altH);
        EXPECT_TRUE(m_hook.hotKeys.count(altH));
        EXPECT_EQ(recorder->displayText(), QStringLiteral("Alt+H"));
    }
}

TEST_F(KeyShortcutRecorderTest, AFunctionKeyAloneIsAHotKeyWithoutModifiers)
{
    const auto row = addRow(QStringLiteral("recordAndTranscribe"), QString());
    addRow(QStringLiteral("showHistory"), QString());
    auto *recorder = field(row);
    click(recorder);
    // Code 111 with control and no characters; the field still names it Ctrl+F12.
    press(keyEvent(InputEventType::keyDown, 111, ModifierFlags::control, QString(), QString()));
    EXPECT_EQ(recorder->displayText(), QStringLiteral("Ctrl+F12"));
    special(36);
    // Stored with the control glyph followed by F12.
    EXPECT_EQ(row->shortcutString(), QStringLiteral(u"⌃F12"));
    EXPECT_EQ(m_registry->getShortcut(*KeyboardShortcutManager::registryName(*row)),
              (KeyCombination{111, ModifierFlags::control}));
}

TEST(KeyShortcutRecorderText, CharacterCounts)
{
    // Counts what is drawn as one character: "?" plus a combining mark is two UTF-16 units but
    // counts 1, and the three-glyph text counts 3.
    EXPECT_EQ(KeyShortcutRecorder::characterCount(QStringLiteral(u"?\u20DD")), 1);
    EXPECT_EQ(KeyShortcutRecorder::characterCount(QStringLiteral(u"\u2325\u21E7S")), 3);
}

} // namespace
