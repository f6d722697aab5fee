#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ShortcutActionHandler;
class UserShortcut;

// What the hot-key subsystem needs of the application above it. The application installs these at
// start-up (installInputHooks); an empty hook means the service is not there, as said per field.
struct InputHooks {
    // AppDelegate.cachedUserShortcuts: every row in store order. Empty hook = no application
    // delegate yet (the shortcut paths log it and let the event through).
    std::function<std::vector<std::shared_ptr<UserShortcut>>()> cachedUserShortcuts;
    // AppState.currentlyActiveUserShortcut = row (its observer logs).
    std::function<void(const std::shared_ptr<UserShortcut> &row)> setCurrentlyActiveUserShortcut;

    // AppHelpers.shouldHandleAsGlobal(). Empty: the shared answer of the core helpers.
    std::function<bool()> shouldHandleAsGlobal;

    // The actions' handlers. Null: a fired shortcut only logs.
    std::shared_ptr<ShortcutActionHandler> actionHandler;

    // UsabilityManager: whether the accessibility warning is active (empty: never), and a re-check.
    std::function<bool()> accessibilityWarningActive;
    std::function<void()> checkUsability;
    // AppPermissionHelper.isAccesibiltyEnabled(prompt: false). Empty: XInput 2.2 is offered.
    std::function<bool()> isAccessibilityEnabled;

    // IntelligenceViewModel: an AI item's title (empty hook: none), and every AI item id of its rows.
    std::function<std::optional<QString>(const QString &itemId)> titleForAIItem;
    std::function<QStringList()> aiItemIds;
};

namespace InputServices {

// GUI thread, at start-up (and in tests). Replaces every hook.
void installInputHooks(InputHooks hooks);
const InputHooks &inputHooks();

// The hooks' answers, with their defaults when a hook is empty.
bool shouldHandleAsGlobal();
bool accessibilityWarningActive();
bool isAccessibilityEnabled();

} // namespace InputServices
