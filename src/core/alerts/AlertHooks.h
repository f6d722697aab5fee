#pragma once

#include <QString>

#include <functional>
#include <optional>

class ToastPresenter;

// What alerts and toasts need from the rest of the application. The shell installs these at
// start-up (AppHelpers::installAlertHooks); an empty hook means "not there" as described per field.
struct AlertHooks {
    // The application delegate's toast windows; null = no delegate (the toast is not shown).
    std::function<ToastPresenter *()> toastPresenter;

    // AppState.lastKnownErrorLocalizedDescription. Without these the alerts keep it themselves.
    std::function<std::optional<QString>()> lastKnownErrorLocalizedDescription;
    std::function<void(const QString &)> setLastKnownErrorLocalizedDescription;

    // SoundHelper.soundEnabled (absent: false) and the named system sounds ("Glass", "Basso").
    std::function<bool()> soundEnabled;
    std::function<void(const QString &soundName)> playSystemSound;

    // The login presenter's log-out, and bringing this application to the front after it.
    std::function<void()> logOut;
    std::function<void()> activateApplication;
};

namespace AppHelpers {

// Main thread, at start-up (and in tests). Replaces every hook.
void installAlertHooks(AlertHooks hooks);
const AlertHooks &alertHooks();

} // namespace AppHelpers
