/*
 * Exercises the keyboard shortcut manager against the shared input fixture. It covers the default
 * rows written on first start and their registry entries, global handling of single-modifier and
 * plain keys, local recording of a modifier into an edited row, unregistering, the trailing blank
 * row, hot key handlers, and the conversion between key combinations and their texts. Rows go into
 * the fixture's store through addRow, and tests then call setup or updateKeysSetFromUserShortcuts
 * so the manager reads them again. Where handling may be queued, tests run processEvents before
 * checking the calls in m_actions. newLog holds the whole log so far, so a test keeps an earlier
 * copy and slices the later one at that length to see only new lines.
 */
#include "input/InputTestFixture.h"

#include "core/store/DefaultUserShortcut.h"
#include "core/system/TextHelpers.h"
#include "input/DatabaseHelpers.h"
#include "input/InputHooks.h"
#include "input/KeyDisplayText.h"

namespace {

// Fixture that adds rightOptionRow, a helper for tests that need one row bound to a lone modifier
// key.
class KeyboardShortcutManagerTest : public InputFixture {
protected:
    std::shared_ptr<UserShortcut> rightOptionRow()
    {
        // The third argument is the modifier key code: 61 is right Option, as the steps in
        // SingleModifierFiresDownAndUp show, and the row's text is the single Option mark.
        return addRow(QStringLiteral("recordAndTranscribe"), QStringLiteral(u"\u2325"), 61);
    }
};

// The first setup writes the default rows, registers each combination as a hot key and marks setup
// complete. A second setup must return early with a log line and leave the fourteen rows as they
// are.
TEST_F(KeyboardShortcutManagerTest, FirstStartCreatesTheDefaultSetAndRegistersIt)
{
    m_keyboard->setup();
    EXPECT_TRUE(m_keyboard->isSetupComplete());
    const auto all = rows();
    // Thirteen defaults plus the blank row the editor keeps at the end.
    ASSERT_EQ(all.size(), 14u);
    // Only the first default binds a modifier key code. The twelve combination rows carry code -1,
    // so keysSet holds 61 alone.
    EXPECT_EQ(m_keyboard->keysSet(), (std::set<std::uint16_t>{61}));

    const auto first = all.front();
    EXPECT_EQ(first->shortcutActionRawValue(), QStringLiteral("recordAndTranscribe"));
    EXPECT_EQ(first->modifierEventKeyCode(), 61);
    EXPECT_EQ(first->singleModifierDirection(), QStringLiteral("right"));
    EXPECT_EQ(first->shortcutString(), QStringLiteral(u"\u2325"));

    const QStringList texts = {
        QStringLiteral(u"\u2325S"),       QStringLiteral(u"\u2325\u21E7S"), QStringLiteral(u"\u2325W"),
        QStringLiteral(u"\u2325\u21E7W"), QStringLiteral(u"\u2325L"),       QStringLiteral(u"\u2325\u21E7L"),
        QStringLiteral(u"\u2325U"),       QStringLiteral(u"\u2325\u21E7U"), QStringLiteral(u"\u2303\u2325U"),
        QStringLiteral(u"\u2325T"),       QStringLiteral(u"\u2325\u21E7T"), QStringLiteral(u"\u2325H"),
    };
    const auto &table = AppConstants::defaultUserShortcuts();
    // Rows 1 to 12 line up with table entries 1 to 12 and with texts[i - 1], because texts skips
    // row 0, the single-modifier default.
    for (int i = 1; i < 13; ++i) {
        SCOPED_TRACE(i);
        const auto &row = all[size_t(i)];
        EXPECT_EQ(row->shortcutString(), texts[i - 1]);
        EXPECT_EQ(row->modifierEventKeyCode(), -1);
        EXPECT_EQ(row->shortcutActionRawValue(), rawValue(table[i].action));
        EXPECT_EQ(row->intelligenceActionItemIdString(), table[i].intelligenceActionItemId);
        // The combination lives in the registry under the row's uuid, and is a hot key.
        const auto combination = m_registry->getShortcut(*KeyboardShortcutManager::registryName(*row));
        ASSERT_TRUE(combination);
        EXPECT_EQ(combination->keyCode, *table[i].key);
        EXPECT_EQ(combination->modifierFlags, table[i].modifierFlags);
        EXPECT_TRUE(m_hook.hotKeys.count(*combination));
    }
    // Intelligence item ids are either the md5 hex of an action name or a short plain value, and
    // row 10 carries a plain one.
    EXPECT_EQ(all[1]->intelligenceActionItemIdString(), md5Hex(QStringLiteral("addEmoji")));
    EXPECT_EQ(all[10]->intelligenceActionItemIdString(), QStringLiteral("es"));
    // The blank row.
    EXPECT_EQ(all.back()->shortcutString(), QString());
    EXPECT_EQ(all.back()->intelligenceActionItemIdString(), md5Hex(QStringLiteral("showActionsDialog")));

    // Registry names are upper-case uuids without braces.
    const QString name = *KeyboardShortcutManager::registryName(*first);
    EXPECT_EQ(name, name.toUpper());
    EXPECT_FALSE(name.contains(QLatin1Char('{')));

    m_keyboard->setup();
    EXPECT_TRUE(newLog().contains(QStringLiteral("KeyboardShortcutManager.setup() - already completed, skipping")));
}

// A store holding a single row is replaced by the defaults only when that row's text is empty. A
// null text counts as a real row, so the store keeps 1 row instead of 14.
TEST_F(KeyboardShortcutManagerTest, DefaultsReplaceOnlyASingleEmptyRow)
{
    struct Case {
        std::optional<QString> text;
        bool defaultsExpected;
    };
    for (const Case &c : {Case{QString(), true}, Case{std::nullopt, false}}) {
        SCOPED_TRACE(c.defaultsExpected);
        // TearDown then SetUp gives each case a fresh store and manager.
        TearDown();
        SetUp();
        addRow(QStringLiteral("recordAndTranscribe"), c.text);
        m_keyboard->setup();
        EXPECT_EQ(rows().size(), c.defaultsExpected ? 14u : 1u);
    }
}

// Sends flag-changed events for key 61 and expects each one to be swallowed and routed to the
// row's recording action. Down or up is read from the Option flag, so Caps Lock changes nothing,
// while a release with Shift still held is handled as one more key-down.
TEST_F(KeyboardShortcutManagerTest, SingleModifierFiresDownAndUp)
{
    const auto row = rightOptionRow();
    m_keyboard->updateKeysSetFromUserShortcuts();
    struct Step {
        InputEvent event;
        bool swallowed;
        QString call;
    };
    const Step steps[] = {
        // Right Option down, then up.
        {flagsEvent(61, ModifierFlags::option), true, QStringLiteral("handleRecording")},
        {flagsEvent(61, 0), true, QStringLiteral("handleRecordingKeyUp")},
        // Caps Lock on: up is still up.
        {flagsEvent(61, ModifierFlags::option | ModifierFlags::capsLock), true, QStringLiteral("handleRecording")},
        {flagsEvent(61, ModifierFlags::capsLock), true, QStringLiteral("handleRecordingKeyUp")},
        // Shift held while releasing right Option: handled as another key-down.
        {flagsEvent(61, ModifierFlags::option | ModifierFlags::shift), true, QStringLiteral("handleRecording")},
        {flagsEvent(61, ModifierFlags::shift), true, QStringLiteral("handleRecording")},
    };
    for (const auto &step : steps) {
        m_actions->calls.clear();
        EXPECT_EQ(m_keyboard->handleGlobalKeyPressed(step.event), step.swallowed);
        processEvents();
        ASSERT_EQ(m_actions->calls.size(), 1u);
        EXPECT_EQ(m_actions->calls.front().what, step.call);
        EXPECT_EQ(m_actions->calls.front().row, row);
    }
    // Every one of the six steps adds an entry to m_activeShortcuts.
    EXPECT_EQ(m_activeShortcuts.size(), std::size(steps));
    EXPECT_TRUE(newLog().contains(
        QStringLiteral("KeyboardShortcutManager.executeActionForKeyCode() - keyCode: 61, isKeyDown: true")));
}

// Three auto-repeated key-downs and one key-up give four calls in order, the last being the
// key-up. Afterwards no action is left marked as started by a key code.
TEST_F(KeyboardShortcutManagerTest, PlainKeyRepeatsKeyDownAndReleasesOnce)
{
    addRow(QStringLiteral("recordAndTranscribe"), QStringLiteral("F12"), 111);
    m_keyboard->updateKeysSetFromUserShortcuts();
    const InputEvent down = keyEvent(InputEventType::keyDown, 111);
    const InputEvent up = keyEvent(InputEventType::keyUp, 111);
    for (const auto &event : {down, down, down, up})
        EXPECT_TRUE(m_keyboard->handleGlobalKeyPressed(event));
    processEvents();
    ASSERT_EQ(m_actions->calls.size(), 4u);
    EXPECT_EQ(m_actions->calls[2].what, QStringLiteral("handleRecording"));
    EXPECT_EQ(m_actions->calls[3].what, QStringLiteral("handleRecordingKeyUp"));
    EXPECT_FALSE(m_keyboard->currentActionInitiatedWithKeyCode());
}

TEST_F(KeyboardShortcutManagerTest, KeyUpOfTheStartingKeyIsHandledAfterItWasUnbound)
{
    const auto row = addRow(QStringLiteral("recordAndTranscribe"), QStringLiteral("F12"), 111);
    m_keyboard->updateKeysSetFromUserShortcuts();
    EXPECT_TRUE(m_keyboard->handleGlobalKeyPressed(keyEvent(InputEventType::keyDown, 111)));
    // The binding is removed while the key is still down. The first key-up is still claimed
    // because the manager remembers the key that started the action. The second key-up then falls
    // through with false.
    row->setModifierEventKeyCode(-1);
    save();
    m_keyboard->updateKeysSetFromUserShortcuts();
    EXPECT_TRUE(m_keyboard->handleGlobalKeyPressed(keyEvent(InputEventType::keyUp, 111)));
    EXPECT_FALSE(m_keyboard->handleGlobalKeyPressed(keyEvent(InputEventType::keyUp, 111)));
}

// Keys and buttons no row binds return false, write no keyCode log line and call no action.
TEST_F(KeyboardShortcutManagerTest, UnboundKeysPassWithoutALogLineAndMissingDelegateIsLogged)
{
    rightOptionRow();
    m_keyboard->updateKeysSetFromUserShortcuts();
    const QString before = newLog();
    EXPECT_FALSE(m_keyboard->handleGlobalKeyPressed(keyEvent(InputEventType::keyDown, 0, 0, QStringLiteral("a"))));
    EXPECT_FALSE(m_keyboard->handleGlobalKeyPressed(flagsEvent(56, ModifierFlags::shift)));
    EXPECT_FALSE(m_keyboard->handleGlobalKeyPressed(mouseEvent(InputEventType::otherMouseDown, 2)));
    processEvents();
    // Counting keyCode only in the new part of the log shows that none of the three events reached
    // executeActionForKeyCode.
    EXPECT_EQ(newLog().mid(before.size()).count(QStringLiteral("keyCode")), 0);
    EXPECT_TRUE(m_actions->calls.empty());

    // With the delegate and the cached-shortcuts hook removed, even the bound key 61 passes
    // through, and the failure is logged.
    m_noDelegate = true;
    InputHooks hooks = InputServices::inputHooks();
    hooks.cachedUserShortcuts = nullptr;
    InputServices::installInputHooks(hooks);
    EXPECT_FALSE(m_keyboard->handleGlobalKeyPressed(flagsEvent(61, ModifierFlags::option)));
    EXPECT_TRUE(newLog().contains(
        QStringLiteral("handleGlobalKeyPressed() - failed to retrieve cached user shortcuts from appDelegate")));
}

// Each case arms recording for the edited row. A key that another row holds is refused and
// recording stays armed. Space stops recording without storing. The free left Option key, 58, is
// stored.
TEST_F(KeyboardShortcutManagerTest, LocalKeyIsStoredUnlessBlockedOrTaken)
{
    rightOptionRow();
    const auto edited = addRow(QStringLiteral("showHistory"), QStringLiteral("x"));
    struct Case {
        InputEvent event;
        int storedCode;       // the edited row's code afterwards
        bool requestStaysSet; // recordNextModifier afterwards
    };
    const Case cases[] = {
        {flagsEvent(61, ModifierFlags::option), -1, true},                          // another row's key
        {keyEvent(InputEventType::keyDown, 49, 0, QStringLiteral(" ")), -1, false}, // Space
        {flagsEvent(58, ModifierFlags::option), 58, false},                         // left Option: free
    };
    for (const auto &c : cases) {
        m_keyboard->setRecordNextModifier(true);
        m_keyboard->setRecordNextModifierEditingUserShortcut(edited);
        // Local handling hands the event back unchanged in every case.
        const InputEvent returned = m_keyboard->handleLocalKeyPressed(c.event);
        EXPECT_EQ(returned.keyCode, c.event.keyCode);
        EXPECT_EQ(edited->modifierEventKeyCode(), c.storedCode);
        EXPECT_EQ(m_keyboard->recordNextModifier(), c.requestStaysSet);
    }
    // The stored code is saved straight away, so no changes are pending, and keysSet now holds
    // both modifiers.
    EXPECT_FALSE(edited->hasChanges());
    EXPECT_EQ(m_keyboard->keysSet(), (std::set<std::uint16_t>{58, 61}));
    EXPECT_TRUE(m_hook.routedKeys.empty()); // modifiers are never grabbed
}

TEST_F(KeyboardShortcutManagerTest, UnregisterRemovesKeyAndRegistryEntryButKeepsText)
{
    const auto row = addRow(QStringLiteral("showHistory"), QStringLiteral(u"\u2325H"));
    const QString name = *KeyboardShortcutManager::registryName(*row);
    // Key code 4 with Option is the combination the row's text shows, since in
    // MissingShortcutStringsComeFromTheRegistry key 4 gives H.
    m_registry->setShortcut(KeyCombination{4, ModifierFlags::option}, name);
    row->setModifierEventKeyCode(111);
    save();
    // Unregistering clears both the key code and the registry entry and saves the row, but leaves
    // its display text.
    m_keyboard->unregisterKeysForShortcut(row);
    EXPECT_EQ(row->modifierEventKeyCode(), -1);
    EXPECT_FALSE(m_registry->getShortcut(name));
    EXPECT_EQ(row->shortcutString(), QStringLiteral(u"\u2325H"));
    EXPECT_FALSE(row->hasChanges());
}

// A blank row is added only when the store is not empty and the last row by order has a text, or
// when the caller passes the blank last row itself.
TEST_F(KeyboardShortcutManagerTest, BlankRowIsAddedAfterABoundLastRowOrOnRequest)
{
    EXPECT_TRUE(rows().empty());
    m_keyboard->addNewShortcutIfNeeded(nullptr);
    EXPECT_TRUE(rows().empty()); // an empty store gets no row here

    // The fifth argument of addRow is the order, and rows() returns rows sorted by it.
    addRow(QStringLiteral("showHistory"), QStringLiteral("A"), -1, -1, 1);
    addRow(QStringLiteral("showHistory"), QStringLiteral("B"), -1, -1, 5);
    const auto last = addRow(QStringLiteral("showHistory"), std::nullopt, -1, -1, 3);
    // Sorted by order the last row is "B" (5): it has a text, so a row is added with order 6.
    m_keyboard->addNewShortcutIfNeeded(nullptr);
    auto all = rows();
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all.back()->order(), 6);
    EXPECT_EQ(all.back()->shortcutActionRawValue(), QStringLiteral("recordAndTranscribe"));
    EXPECT_EQ(all.back()->intelligenceActionCategoryRawValue(), QStringLiteral("action"));
    // Now the last row is blank: nothing is added, unless asked for with that very row.
    m_keyboard->addNewShortcutIfNeeded(nullptr);
    // Passing a row that is not the last one does nothing, while passing the blank last row forces
    // a new row with order 7.
    m_keyboard->addNewShortcutIfNeeded(last);
    EXPECT_EQ(rows().size(), 4u);
    m_keyboard->addNewShortcutIfNeeded(all.back());
    EXPECT_EQ(rows().size(), 5u);
    EXPECT_EQ(rows().back()->order(), 7);

    // The order cannot pass the largest 16-bit value.
    addRow(QStringLiteral("showHistory"), QStringLiteral("C"), -1, -1, 32767);
    m_keyboard->addNewShortcutIfNeeded(nullptr);
    EXPECT_EQ(rows().back()->order(), 32767);
}

// configureHotKeyHandlers links each registered combination to its row's stored action name. A
// name that matches no action gets no handler and writes no log line.
TEST_F(KeyboardShortcutManagerTest, HotKeyHandlersFollowTheStoredActionName)
{
    const auto row = addRow(QStringLiteral("showHistory"), QStringLiteral(u"\u2325H"));
    const auto misspelt = addRow(QStringLiteral("showHistori"), QStringLiteral(u"\u2325J"));
    addRow(QStringLiteral("showHistory"), QStringLiteral("x")); // keeps the list from growing
    m_registry->setShortcut(KeyCombination{4, ModifierFlags::option}, *KeyboardShortcutManager::registryName(*row));
    m_registry->setShortcut(KeyCombination{38, ModifierFlags::option},
                            *KeyboardShortcutManager::registryName(*misspelt));
    m_keyboard->configureHotKeyHandlers();
    const QString before = newLog();
    // The hook reports all three presses as handled, but only the key-down of showHistory calls an
    // action. That action has no key-up, and the misspelt row does nothing.
    EXPECT_TRUE(m_hook.pressHotKey({4, ModifierFlags::option}, true));
    EXPECT_TRUE(m_hook.pressHotKey({4, ModifierFlags::option}, false));
    EXPECT_TRUE(m_hook.pressHotKey({38, ModifierFlags::option}, true));
    ASSERT_EQ(m_actions->calls.size(), 1u);
    EXPECT_EQ(m_actions->calls.front().tab, ContentViewTab::history);
    // The misspelt row does nothing and logs nothing.
    EXPECT_FALSE(newLog().mid(before.size()).contains(QStringLiteral("showHistori")));
}

TEST_F(KeyboardShortcutManagerTest, MissingShortcutStringsComeFromTheRegistry)
{
    const auto withCombination = addRow(QStringLiteral("showHistory"), std::nullopt);
    const auto without = addRow(QStringLiteral("showHistory"), QString());
    const auto keyRow = addRow(QStringLiteral("showHistory"), std::nullopt, 61);
    m_registry->setShortcut(KeyCombination{4, ModifierFlags::option | ModifierFlags::shift},
                            *KeyboardShortcutManager::registryName(*withCombination));
    // Only a row whose text is null and that has a registry combination gets a text. An empty text
    // and a key-code row are left alone, and a filled-in row is saved.
    m_keyboard->addMissingShortcutStringsToRegisteredHotKeys();
    EXPECT_EQ(withCombination->shortcutString(), QStringLiteral(u"\u2325\u21E7H"));
    EXPECT_EQ(without->shortcutString(), QString());
    EXPECT_FALSE(keyRow->shortcutString());
    EXPECT_FALSE(withCombination->hasChanges());
    // A key that types nothing gives the empty text, modifiers dropped too.
    EXPECT_EQ(KeyboardShortcutManager::combinationText({111, ModifierFlags::control}), QString());
    EXPECT_EQ(KeyboardShortcutManager::combinationText({1, ModifierFlags::function | ModifierFlags::command}),
              QStringLiteral(u"\u2318\U0001F310\uFE0ES"));
}

// Without a stored value the limit is 10 minutes, and a value in the defaults overrides it.
TEST_F(KeyboardShortcutManagerTest, TapRecordingLimitSetting)
{
    EXPECT_EQ(m_keyboard->tapAndRecordTimeoutMinutes(), 10);
    m_defaults->setValue(QStringLiteral("tapAndRecordTimeoutMinutes"), 3);
    EXPECT_EQ(m_keyboard->tapAndRecordTimeoutMinutes(), 3);
}

TEST_F(KeyboardShortcutManagerTest, CombinationsAreReadBackFromTheirText)
{
    // A shifted text for key 18 lets the parser read that symbol back as key 18 with Shift.
    m_layout->shiftedTexts.insert(18, QStringLiteral("!"));
    using F = ModifierFlags::Flags;
    constexpr F alt = ModifierFlags::option, shift = ModifierFlags::shift, ctrl = ModifierFlags::control,
                super = ModifierFlags::command, fn = ModifierFlags::function;

    // What the text writer makes is read back to the combination it was made from.
    const KeyCombination written[] = {
        {1, alt}, {1, alt | shift}, {32, ctrl | alt}, {18, super}, {0, super | fn}, {4, alt}, {46, ctrl | shift},
    };
    // Every combination the text writer produces must parse back to the same combination.
    for (const auto &combination : written) {
        const QString text = KeyboardShortcutManager::combinationText(combination);
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(KeyboardShortcutManager::combinationFromText(text), combination);
    }

    struct Case {
        QString text;
        std::optional<KeyCombination> expected;
    };
    // The cases cover three kinds of text: the recorder's symbol forms, the desktop's words joined
    // by '+', and texts that must give no combination. The last kind includes bare modifiers,
    // unknown words, keys the recorder keeps for itself, doubled letters, and invalid characters.
    const Case cases[] = {
        // The stored forms: the recorder's texts.
        {QStringLiteral(u"\u2325U"), KeyCombination{32, alt}},
        {QStringLiteral(u"\u2303\u2325U"), KeyCombination{32, ctrl | alt}},
        {QStringLiteral(u"\u21E7\u2318!"), KeyCombination{18, shift | super}}, // Shift's own text
        {QStringLiteral(u"\u2325\u21E71"), KeyCombination{18, alt | shift}},
        {QStringLiteral(u"\u2325"
                        "1"),
         KeyCombination{18, alt}}, // the typing key before the keypad's
        {QStringLiteral(u"\u2303"
                        "F12"),
         KeyCombination{111, ctrl}},
        {QStringLiteral("F5"), KeyCombination{96, 0}},
        {QStringLiteral(u"\u2325\u21DE"), KeyCombination{116, alt}},
        {QStringLiteral(u"\u2318\u2190"), KeyCombination{123, super}},
        {QStringLiteral(u"\u2325+"), KeyCombination{69, alt}},
        {QStringLiteral(u"\u2303\U0001F310\uFE0EA"), KeyCombination{0, ctrl | fn}},
        // This desktop's words.
        {QStringLiteral("Alt+U"), KeyCombination{32, alt}},
        {QStringLiteral("Alt+Shift+S"), KeyCombination{1, alt | shift}},
        {QStringLiteral("Ctrl+Alt+U"), KeyCombination{32, ctrl | alt}},
        {QStringLiteral("Super+F12"), KeyCombination{111, super}},
        {QStringLiteral("Alt+Page Up"), KeyCombination{116, alt}},
        {QStringLiteral("Ctrl+Left"), KeyCombination{123, ctrl}},
        {QStringLiteral("Ctrl+Fn+A"), KeyCombination{0, ctrl | fn}},
        {QStringLiteral("Alt++"), KeyCombination{69, alt}},
        // Texts that name no combination.
        {QString(), std::nullopt},
        {QStringLiteral(u"\u2325"), std::nullopt},
        {QStringLiteral(u"\u2325\u21E7"), std::nullopt},
        {QStringLiteral("Alt"), std::nullopt},
        {QStringLiteral("Ctrl+Alt"), std::nullopt},
        {QStringLiteral("Fn"), std::nullopt},
        {QStringLiteral(u"\u2325Space"), std::nullopt}, // never bound
        {QStringLiteral(u"\u2325 "), std::nullopt},
        {QStringLiteral(u"\u2325\u21A9"), std::nullopt}, // the recorder's own keys
        {QStringLiteral("Alt+Escape"), std::nullopt},
        {QStringLiteral(u"\u2325QQ"), std::nullopt},
        {QStringLiteral(u"\u2325\u00DF"), std::nullopt}, // no key of this layout types it
        {QStringLiteral("Alt+Banana"), std::nullopt},
        {QStringLiteral("Mouse 3"), std::nullopt},
        {QStringLiteral("\"50\""), std::nullopt},
        {QStringLiteral(u"\u2325") + QChar(0), std::nullopt},
        {QStringLiteral(u"\uFFFD\uFFFD"), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(KeyboardShortcutManager::combinationFromText(c.text), c.expected);
        // The words the Main tab shows name the same combination as the stored text.
        EXPECT_EQ(KeyboardShortcutManager::combinationFromText(KeyDisplayText::fromStored(c.text)), c.expected);
    }
    // The same text in another layout names the key that types it there.
    m_layout->keyTexts.insert(6, QStringLiteral("y"));
    // Putting y on key 6 and z on key 16 in the layout makes Z resolve to key 16.
    m_layout->keyTexts.insert(16, QStringLiteral("z"));
    EXPECT_EQ(KeyboardShortcutManager::combinationFromText(QStringLiteral(u"\u2325Z")), (KeyCombination{16, alt}));
}

// When a row's text can be read but the registry has no entry for it, setup writes that
// combination to the registry. An entry already present wins over the text. An unreadable text is
// cleared and saved, and single-key and mouse rows are skipped.
TEST_F(KeyboardShortcutManagerTest, LaunchGivesRowsBackTheCombinationsTheSettingsLost)
{
    const auto altU = addRow(QStringLiteral("recordAndProcessWithAI"), QStringLiteral(u"\u2325U"));
    const auto words = addRow(QStringLiteral("showHistory"), QStringLiteral("Ctrl+F12"));
    const auto kept = addRow(QStringLiteral("showHistory"), QStringLiteral(u"\u2325H"));
    const auto unreadable = addRow(QStringLiteral("showSubstitutions"), QStringLiteral(u"\u2325\u21E7"));
    const auto singleKey = rightOptionRow();
    const auto mouse = addRow(QStringLiteral("recordAndTranscribe"), QStringLiteral("Mouse 3"), -1, 3);
    // The settings hold only one row's combination, not the one its text names.
    m_registry->setShortcut(KeyCombination{38, ModifierFlags::option}, *KeyboardShortcutManager::registryName(*kept));

    m_keyboard->setup();

    const auto combinationOf = [this](const std::shared_ptr<UserShortcut> &row) {
        return m_registry->getShortcut(*KeyboardShortcutManager::registryName(*row));
    };
    EXPECT_EQ(combinationOf(altU), (KeyCombination{32, ModifierFlags::option}));
    EXPECT_EQ(combinationOf(words), (KeyCombination{111, ModifierFlags::control}));
    EXPECT_EQ(combinationOf(kept), (KeyCombination{38, ModifierFlags::option})); // the settings' own stays
    EXPECT_FALSE(combinationOf(unreadable));
    EXPECT_FALSE(combinationOf(singleKey));
    EXPECT_FALSE(combinationOf(mouse));
    // The texts stay; the unreadable one shows no combination, and that is stored.
    EXPECT_EQ(altU->shortcutString(), QStringLiteral(u"\u2325U"));
    EXPECT_EQ(words->shortcutString(), QStringLiteral("Ctrl+F12"));
    EXPECT_EQ(unreadable->shortcutString(), QString());
    EXPECT_FALSE(unreadable->hasChanges());
    EXPECT_EQ(singleKey->shortcutString(), QStringLiteral(u"\u2325"));
    EXPECT_EQ(mouse->shortcutString(), QStringLiteral("Mouse 3"));

    // The restored combinations work: Alt+U fires its row.
    EXPECT_TRUE(m_hook.hotKeys.count(KeyCombination{32, ModifierFlags::option}));
    EXPECT_TRUE(m_hook.pressHotKey({32, ModifierFlags::option}, true));
    ASSERT_FALSE(m_actions->calls.empty());
    EXPECT_EQ(m_actions->calls.back().row, altU);
}

// Without a keyboard layout no text can be read, so setup keeps every text and registers nothing.
TEST_F(KeyboardShortcutManagerTest, WithoutAKeyboardLayoutRowsKeepTheirTexts)
{
    const auto altU = addRow(QStringLiteral("recordAndProcessWithAI"), QStringLiteral(u"\u2325U"));
    addRow(QStringLiteral("showHistory"), QStringLiteral(u"\u2325H"));
    m_layout->available = false;
    m_keyboard->setup();
    EXPECT_EQ(altU->shortcutString(), QStringLiteral(u"\u2325U"));
    EXPECT_FALSE(m_registry->getShortcut(*KeyboardShortcutManager::registryName(*altU)));
}

} // namespace
