/*
 * Shows a toast through the presenter that the hooks supply. It gives up, with a log line, when
 * there is no presenter or the message text is on the never-show list. Otherwise it closes the
 * open toasts and opens the new card on every screen.
 */
#include "core/alerts/Toasts.h"

#include "core/LogManager.h"
#include "core/UserDefaults.h"
#include "core/alerts/AlertHooks.h"
#include "core/alerts/NeverShowAgainList.h"
#include "core/alerts/ToastPresenter.h"

namespace AppHelpers {

void showODLToast(const ODLToastRequest &request)
{
    const AlertHooks &hooks = alertHooks();
    ToastPresenter *presenter = hooks.toastPresenter ? hooks.toastPresenter() : nullptr;
    if (!presenter) {
        LogManager::shared().log(LogLevel::error,
                                 QStringLiteral("unwrappedAppDelegate() - AppDelegate.shared is nil. Make sure it's "
                                                "assigned in applicationDidFinishLaunching."));
        return;
    }
    LogManager::shared().log(LogLevel::info, QStringLiteral("showODLToast()"));

    // Built from the standard defaults on each call, so a text hidden since the last toast is
    // honoured at once.
    if (NeverShowAgainList(UserDefaults::standard()).contains(request.messageText)) {
        LogManager::shared().log(LogLevel::info,
                                 QStringLiteral("showODLToast() - messageText is in messagesToNeverShowAgain - "
                                                "aborting showODLToast. (message: %1)")
                                     .arg(request.messageText));
        return;
    }

    // Needed first because showOnEveryScreen leaves earlier windows open.
    presenter->removeODLToast();
    presenter->showOnEveryScreen(request);
    // Only the hook's presence is checked, not soundEnabled.
    if (hooks.playSystemSound)
        hooks.playSystemSound(QStringLiteral("Basso"));
}

} // namespace AppHelpers
