#pragma once

#include "core/ShortcutAction.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <set>

class UserShortcut;

// What the shell uses of the hot-key subsystem (shortcut managers, event tap, global-shortcut
// registry). The base class answers as if the subsystem were absent: nothing registered, no titles.
class HotKeyServices {
public:
    // start/stop, the action, the AI item id, the shortcut row (may be null).
    using RecordingCallback =
        std::function<void(bool start, ShortcutAction action, const std::optional<QString> &itemId,
                           const std::shared_ptr<UserShortcut> &shortcut)>;

    virtual ~HotKeyServices() = default;

    // EventTapManager.shared: creates both shortcut managers and asks for the event tap.
    virtual void takeEventTap() {}
    // KeyboardShortcutManager.shared.setup(): migrations, default set, hot-key registration (once).
    virtual void setupKeyboardShortcutManager() {}
    virtual void takeMouseShortcutManager() {}
    // Drops registry entries of shortcuts that no longer exist.
    virtual void cleanupShortcutsByUserDefaults() {}
    virtual void updateKeysSetFromUserShortcuts() {}
    virtual std::optional<std::set<quint16>> keysSet() const { return std::nullopt; }
    virtual void setRecordingCallback(RecordingCallback callback) { m_recordingCallback = std::move(callback); }

    virtual void registerEventTap(bool userTriggered) { (void)userTriggered; }
    virtual void deregisterEventTap() {}

    // UserShortcut.displayTitle: the binding's text in this desktop's words ("Alt+Space", "Right Alt", "Mouse 3").
    virtual QString displayTitle(const UserShortcut &shortcut) const;
    // UserShortcut.titleForAIItem: the AI item's title; may schedule the category repair.
    virtual std::optional<QString> titleForAIItem(const std::shared_ptr<UserShortcut> &shortcut) const
    {
        (void)shortcut;
        return std::nullopt;
    }
    // UserShortcut.keyDownAction: runs the row's action as a key press would.
    virtual void runKeyDownAction(const std::shared_ptr<UserShortcut> &shortcut) { (void)shortcut; }

protected:
    RecordingCallback m_recordingCallback;
};
