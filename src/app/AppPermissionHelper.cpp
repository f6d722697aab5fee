/*
 * Answers the permission checks from installed probes and reports their outcomes through installed
 * hooks, all held in one process-wide State. Accessibility counts as granted only when both the
 * post-events and observe-input probes are installed and return true. A prompting check that fails
 * starts a timed poll that re-checks from the event loop until the grant appears or a deadline
 * passes. Each poll carries a generation number, so starting a new poll or seeing a grant ends
 * every older chain. Probes and hooks must be installed before the checks run: a missing probe
 * reads as not granted and a missing hook is skipped.
 */
#include "app/AppPermissionHelper.h"

#include "core/LogManager.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTimer>

#include <cstdint>

namespace {
// Logged when the setDidRequestMicPermissions hook is absent or returns false.
constexpr auto kNoDelegate =
    "unwrappedAppDelegate() - AppDelegate.shared is nil. Make sure it's assigned in applicationDidFinishLaunching.";

struct State {
    AppPermissionHelper::Probes probes;
    AppPermissionHelper::Hooks hooks;
    std::uint64_t pollGeneration = 0; // the live polling chain; a new poll or a grant ends older ones
    // True only while a polling chain is live; cleared by a grant or by reaching the deadline.
    bool polling = false;
    std::function<void()> accessibilityObserver;
};

State &state()
{
    // Function-local static, so it is created on first use and shared by every static method.
    static State s;
    return s;
}

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

void log(LogLevel level, const QString &text)
{
    LogManager::shared().log(level, text);
}

void call(const std::function<void()> &f)
{
    // Empty hooks hold no target and are skipped instead of called.
    if (f)
        f();
}

void onMain(std::function<void()> f)
{
    // Posts `f` to the application object's event loop to run on its next turn, which needs
    // QCoreApplication to exist.
    QTimer::singleShot(0, QCoreApplication::instance(), std::move(f));
}

void pollStep(std::uint64_t generation, qint64 deadlineMs, int intervalMs)
{
    State &s = state();
    // A step from an older generation, or one left over after polling stopped, ends its chain
    // silently.
    if (generation != s.pollGeneration || !s.polling)
        return;
    if (AppPermissionHelper::isAccessibilityCurrentlyGranted()) {
        s.polling = false;
        // Bumping the generation makes any other step still scheduled stop at the check above.
        ++s.pollGeneration;
        log(LogLevel::info, QStringLiteral("Accessibility granted – Refreshing UI and registering event tap."));
        call(s.hooks.checkUsability);
        if (s.hooks.registerEventTap)
            s.hooks.registerEventTap(false);
        return;
    }
    // Reschedules while the deadline is ahead; with 30 s and 0.5 s that is about sixty checks
    // after the first.
    if (QDateTime::currentMSecsSinceEpoch() < deadlineMs) {
        QTimer::singleShot(intervalMs, QCoreApplication::instance(),
                           [generation, deadlineMs, intervalMs] { pollStep(generation, deadlineMs, intervalMs); });
    } else {
        s.polling = false;
    }
}
} // namespace

void AppPermissionHelper::installProbes(Probes probes)
{
    state().probes = std::move(probes);
}

void AppPermissionHelper::installHooks(Hooks hooks)
{
    state().hooks = std::move(hooks);
}

bool AppPermissionHelper::isAccesibiltyEnabled(bool prompt)
{
    const Probes &p = state().probes;
    // Short-circuits, so the probes are called only when both are installed, and canObserveInput
    // runs only after canPostEvents returned true.
    const bool axTrusted = p.canPostEvents && p.canObserveInput && p.canPostEvents() && p.canObserveInput();
    // No separate post-event grant exists on X11.
    const bool postEventsGranted = false;
    const bool result = axTrusted || postEventsGranted;
    log(LogLevel::info, QStringLiteral("isAccesibiltyEnabled() - axTrusted: ") + boolText(axTrusted) +
                            QStringLiteral(", postEventsGranted: ") + boolText(postEventsGranted) +
                            QStringLiteral(", result: ") + boolText(result));
    // A failed prompting check registers the event tap as user-triggered and then restarts the
    // 30-second poll, replacing any poll already running.
    if (!result && prompt) {
        // There is no system prompt to show; the event tap is still tried and the grant watched.
        if (state().hooks.registerEventTap)
            state().hooks.registerEventTap(true);
        pollForAccessibilityGrant(30.0, 0.5);
    }
    return result;
}

bool AppPermissionHelper::isAccessibilityCurrentlyGranted()
{
    const Probes &p = state().probes;
    const bool postGranted = false;
    const bool axTrusted = p.canPostEvents && p.canObserveInput && p.canPostEvents() && p.canObserveInput();
    log(LogLevel::debug, QStringLiteral("isAccessibilityCurrentlyGranted() - axTrusted: ") + boolText(axTrusted) +
                             QStringLiteral(", postGranted: ") + boolText(postGranted));
    return axTrusted || postGranted;
}

void AppPermissionHelper::pollForAccessibilityGrant(double timeoutSeconds, double intervalSeconds)
{
    State &s = state();
    // Incrementing first gives this chain a number that no scheduled older step carries.
    const std::uint64_t generation = ++s.pollGeneration;
    s.polling = true;
    // The deadline is milliseconds since the epoch and the interval is truncated to whole
    // milliseconds, so 0.5 s becomes 500.
    const qint64 deadline = QDateTime::currentMSecsSinceEpoch() + qint64(timeoutSeconds * 1000.0);
    const int interval = int(intervalSeconds * 1000.0);
    // Each step is a short GUI-thread check; the first runs from the event loop at once.
    QTimer::singleShot(0, QCoreApplication::instance(),
                       [generation, deadline, interval] { pollStep(generation, deadline, interval); });
}

bool AppPermissionHelper::isPollingForAccessibilityGrant()
{
    return state().polling;
}

bool AppPermissionHelper::micPermissions()
{
    const Probes &p = state().probes;
    const MicrophoneAuthorization status =
        p.microphoneAuthorization ? p.microphoneAuthorization() : MicrophoneAuthorization::notDetermined;
    switch (status) {
    case MicrophoneAuthorization::notDetermined:
        log(LogLevel::info, QStringLiteral("micPermissions() - .notDetermined"));
        return false;
    case MicrophoneAuthorization::restricted:
        log(LogLevel::info, QStringLiteral("micPermissions() - .restricted"));
        return false;
    case MicrophoneAuthorization::denied:
        log(LogLevel::info, QStringLiteral("micPermissions() - .denied"));
        return false;
    case MicrophoneAuthorization::authorized:
        log(LogLevel::info, QStringLiteral("micPermissions() - .authorized"));
        return true;
    }
    // Reached only for a value outside the four enumerators.
    log(LogLevel::info, QStringLiteral("micPermissions() - .default"));
    return false;
}

void AppPermissionHelper::requestMicPermissions(bool granted)
{
    // A grant only refreshes the UI; a refusal defers the hook, the wipe and the refresh to the
    // event loop, and the refresh defers verifyUsability one more turn.
    if (granted) {
        log(LogLevel::info, QStringLiteral("requestMicPermissions() - granted!"));
        updateMicSettingsInUI();
        return;
    }
    log(LogLevel::warning, QStringLiteral("requestMicPermissions() - not granted, wiping privacy settings..."));
    onMain([] {
        const auto &hook = state().hooks.setDidRequestMicPermissions;
        if (!hook || !hook())
            log(LogLevel::error, QLatin1String(kNoDelegate));
        privacyWipeMicrophone();
        updateMicSettingsInUI();
    });
}

void AppPermissionHelper::updateMicSettingsInUI()
{
    log(LogLevel::info, QStringLiteral("updateMicSettingsInUI()"));
    onMain([] { verifyUsability(); });
}

void AppPermissionHelper::verifyUsability()
{
    // Order: the preferences bridge first, then a non-prompting accessibility check that can never
    // start a poll, the tap only when granted, and checkUsability last.
    call(state().hooks.ensurePreferencesBridge);
    log(LogLevel::info, QStringLiteral("verifyUsability()"));
    if (isAccesibiltyEnabled(false) && state().hooks.registerEventTap)
        state().hooks.registerEventTap(false);
    call(state().hooks.checkUsability);
}

void AppPermissionHelper::observeAccessibilityApiNotification(std::function<void()> handler)
{
    state().accessibilityObserver = std::move(handler);
}

bool AppPermissionHelper::screenCapturePermissions()
{
    const Probes &p = state().probes;
    // False when no monitor-source probe is installed.
    return p.hasMonitorSource && p.hasMonitorSource();
}

void AppPermissionHelper::openScreenCapturePrivacySettings()
{
    log(LogLevel::info, QStringLiteral("openScreenCapturePrivacySettings() - no privacy settings on Linux; system "
                                       "audio needs a monitor source of the sound server"));
}

void AppPermissionHelper::privacyWipeMicrophone()
{
    // The macOS reset runs a shell tool; here there is nothing to reset and nothing is run.
    log(LogLevel::info, QStringLiteral("privacyWipeMicrophone() - result: no privacy database on Linux"));
}
