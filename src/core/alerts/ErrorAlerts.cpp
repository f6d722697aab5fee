/*
 * Turns an error into a toast. showErrorDialog runs on the caller's thread: it drops offline and
 * missing errors with a log line, then queues showAlertForError on the application object so it
 * runs in that object's event loop. showAlertForError skips a repeat of the last message and
 * records the new one. It plays "Glass" when sound is enabled, then builds a toast whose click
 * logs out for "Unauthorized" errors and otherwise only dismisses. The last message is kept
 * through the shell's hooks when they are installed, otherwise in a mutex-guarded global here.
 */
#include "core/alerts/ErrorAlerts.h"

#include "core/AppConstants.h"
#include "core/LogManager.h"
#include "core/alerts/AlertHooks.h"
#include "core/alerts/Toasts.h"

#include <QCoreApplication>

#include <mutex>

namespace {

// Used when the shell has not installed its own (AppState's) storage of the last message.
std::mutex g_lastMessageMutex;
// Empty until the first message is remembered without a setter hook.
std::optional<QString> g_lastMessage;

// The getter hook takes precedence, so the local copy is read only when no getter is installed;
// getter and setter are checked independently.
std::optional<QString> lastKnownMessage(const AlertHooks &hooks)
{
    if (hooks.lastKnownErrorLocalizedDescription)
        return hooks.lastKnownErrorLocalizedDescription();
    std::lock_guard lock(g_lastMessageMutex);
    return g_lastMessage;
}

void rememberMessage(const AlertHooks &hooks, const QString &message)
{
    if (hooks.setLastKnownErrorLocalizedDescription) {
        hooks.setLastKnownErrorLocalizedDescription(message);
        return;
    }
    std::lock_guard lock(g_lastMessageMutex);
    g_lastMessage = message;
}

} // namespace

namespace AppHelpers {

void showErrorDialog(const std::optional<AlertError> &error, std::optional<qint64> statusCode, bool showEvenIfRepeated,
                     bool showNeverShowAgain)
{
    // The offline code is tested before the null check; the error is logged at warning level and
    // no toast is queued.
    if (error && error->code == AlertError::kNotConnectedToInternetCode) {
        LogManager::shared().log(LogLevel::warning,
                                 QStringLiteral("showAlertForError() - alerts disabled for NSError with code %1, "
                                                "skipping error with description: \"%2\"")
                                     .arg(error->code)
                                     .arg(error->localizedDescription));
        return;
    }
    if (!error) {
        LogManager::shared().log(LogLevel::warning,
                                 QStringLiteral("showErrorDialog() - called without supplying error, ignoring."));
        return;
    }
    // Without an application object nothing would run the queued call, so the message is logged
    // and dropped.
    QCoreApplication *app = QCoreApplication::instance();
    if (!app) {
        LogManager::shared().log(LogLevel::error,
                                 QStringLiteral("showErrorDialog() - no application event loop, not shown: %1")
                                     .arg(error->localizedDescription));
        return;
    }
    // Always queued, also from the main thread: the caller never waits for the toast.
    QMetaObject::invokeMethod(
        app,
        [error = *error, message = error->localizedDescription, statusCode, showEvenIfRepeated, showNeverShowAgain] {
            // Error and message are copied into the lambda, so the caller's optional may be gone
            // when this runs; the message passed is always the error's localizedDescription.
            showAlertForError(error, message, showEvenIfRepeated, statusCode, showNeverShowAgain);
        },
        Qt::QueuedConnection);
}

void showAlertForError(const AlertError &error, const QString &message, bool showEvenIfRepeated,
                       std::optional<qint64> statusCode, bool showNeverShowAgain)
{
    const AlertHooks &hooks = alertHooks();
    // The application is not brought to the front here: the toast must not take the keyboard
    // from the window the user is typing in.
    LogManager::shared().log(
        LogLevel::info, QStringLiteral("showAlertForError() - error.debugDescription: %1").arg(error.debugDescription));

    // The text is compared, not the error code: two different errors with the same text count as a
    // repeat. For example, the same text twice without showEvenIfRepeated returns here the second
    // time, before any sound or toast.
    const std::optional<QString> last = lastKnownMessage(hooks);
    if (last && *last == message && !showEvenIfRepeated)
        return;
    // Remembered before showODLToast, which may still drop the toast (no presenter, or a
    // never-show message), so a dropped message still blocks its next repeat.
    rememberMessage(hooks, message);

    // Needs both hooks and an enabled setting; this is apart from the "Basso" that showODLToast
    // plays.
    if (hooks.soundEnabled && hooks.soundEnabled() && hooks.playSystemSound)
        hooks.playSystemSound(QStringLiteral("Glass"));

    ODLToastRequest toast;
    toast.messageText = message;
    toast.statusCode = statusCode;
    // A case-sensitive match on the diagnostic text, not the shown message; this card never offers
    // the never-show option.
    if (error.debugDescription.contains(QLatin1String("Unauthorized"), Qt::CaseSensitive)) {
        toast.tapActionText = AppConstants::localizedLogOut();
        toast.showNeverShowAgain = false;
        // Reads the hooks when clicked, not when shown, so hooks installed in between are the ones
        // used.
        toast.tapAction = [] {
            const AlertHooks &current = alertHooks();
            if (current.logOut)
                current.logOut();
            if (current.activateApplication)
                current.activateApplication();
        };
    } else {
        toast.tapActionText = AppConstants::localizedClickToDismiss();
        toast.showNeverShowAgain = showNeverShowAgain;
        // An empty action: clicking only lets the toasts close.
        toast.tapAction = [] {};
    }
    showODLToast(toast);
}

} // namespace AppHelpers
