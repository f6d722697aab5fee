#pragma once

#include "core/ShortcutAction.h"
#include "platform/InputEvent.h"
#include "platform/KeyCombination.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class HotKeyRegistry;
class ManagedObjectContext;
class UserDefaults;
class UserShortcut;

// The keyboard side of the user shortcuts: key combinations as hot keys of the registry (named by
// the row's uuid), single keys and single modifier keys matched against the key codes of the rows
// (the event tap hands it every such key event). Sets the shortcuts up at launch, keeps a blank
// row at the end of the editor's list and stores single keys for the recorder. GUI thread.
class KeyboardShortcutManager : public QObject {
    Q_OBJECT
public:
    using RecordingCallback =
        std::function<void(bool isKeyDown, ShortcutAction action, const std::optional<QString> &itemId,
                           const std::shared_ptr<UserShortcut> &row)>;

    // Keys never stored as a single key: Space.
    static const std::vector<std::uint16_t> &blockedKeyCodes();

    // On the store's main context, the shared hot-key registry and the application's settings.
    static KeyboardShortcutManager &shared();

    KeyboardShortcutManager(ManagedObjectContext &context, HotKeyRegistry &registry, UserDefaults &defaults,
                            QObject *parent = nullptr);
    ~KeyboardShortcutManager() override;

    // "tapAndRecordTimeoutMinutes" (default 10): the limit of a recording started in tap mode.
    int tapAndRecordTimeoutMinutes() const;

    void setup();
    bool isSetupComplete() const { return m_isSetupComplete; }
    void setupDefaultSet();
    void updateKeysSetFromUserShortcuts();
    void configureHotKeyHandlers();
    void addMissingShortcutStringsToRegisteredHotKeys();
    // Rows whose combination the settings lost (a damaged or removed settings file) get it back from
    // their text; a row whose text names no combination is left showing none.
    void restoreMissingCombinationsFromShortcutStrings();

    // The event tap's path: true = swallow.
    bool handleGlobalKeyPressed(const InputEvent &event);
    void executeActionForKeyCode(std::uint16_t keyCode, bool isKeyDown,
                                 const std::vector<std::shared_ptr<UserShortcut>> &rows);

    // The recorder's path: stores the event's key in recordNextModifierEditingUserShortcut() when
    // recordNextModifier() is set and the key is free; returns the event.
    InputEvent handleLocalKeyPressed(const InputEvent &event);
    void unregisterKeysForShortcut(const std::shared_ptr<UserShortcut> &row);
    void addNewShortcutIfNeeded(const std::shared_ptr<UserShortcut> &forceAfterLast);
    void addNewShortcut(const std::vector<std::shared_ptr<UserShortcut>> &rows);

    // The registry's name of a row: its uuid in upper-case groups ("E621E1F8-C36C-495A-...").
    static std::optional<QString> registryName(const UserShortcut &row);
    // "⌃⌥⇧⌘" as far as held, the globe for Function, then the key's character in the current
    // layout, upper-cased; the empty text when the key types nothing.
    static QString combinationText(const KeyCombination &combination);
    // The combination a row's text names, read in the current layout: the stored glyphs ("⌥⇧S",
    // "⌃F12", the globe for Fn) or this desktop's words ("Alt+Shift+S"). None for a text without a
    // key, with a key no layout key types (nor a named key), or with a key never bound (Space,
    // Return, Tab, Backspace, Escape).
    static std::optional<KeyCombination> combinationFromText(const QString &text);

    const std::optional<std::set<std::uint16_t>> &keysSet() const { return m_keysSet; }
    bool isKeyPressed() const { return m_isKeyPressed; }
    std::uint16_t lastKeyPressed() const { return m_lastKeyPressed; }
    std::optional<std::uint16_t> currentActionInitiatedWithKeyCode() const
    {
        return m_currentActionInitiatedWithKeyCode;
    }

    RecordingCallback onRecordingShortcut;

    bool recordNextModifier() const { return m_recordNextModifier; }
    void setRecordNextModifier(bool record) { m_recordNextModifier = record; }
    std::shared_ptr<UserShortcut> recordNextModifierEditingUserShortcut() const
    {
        return m_recordNextModifierEditingUserShortcut;
    }
    void setRecordNextModifierEditingUserShortcut(std::shared_ptr<UserShortcut> row)
    {
        m_recordNextModifierEditingUserShortcut = std::move(row);
    }

    ManagedObjectContext &viewContext() const { return m_viewContext; }
    HotKeyRegistry &registry() const { return m_registry; }

signals:
    // The set of single-key codes changed (the event tap routes exactly these keys).
    void keysSetChanged();

private:
    std::vector<std::shared_ptr<UserShortcut>> allRows() const;

    ManagedObjectContext &m_viewContext;
    HotKeyRegistry &m_registry;
    UserDefaults &m_defaults;
    bool m_isSetupComplete = false;
    bool m_isKeyPressed = false;
    std::uint16_t m_lastKeyPressed = 0;
    std::optional<std::uint16_t> m_currentActionInitiatedWithKeyCode;
    std::optional<std::set<std::uint16_t>> m_keysSet;
    std::shared_ptr<UserShortcut> m_recordNextModifierEditingUserShortcut;
    bool m_recordNextModifier = false;
};
