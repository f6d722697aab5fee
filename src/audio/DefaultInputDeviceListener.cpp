/*
 * Subscribes to the sound server's default-source changes through the manager's AudioSources and
 * turns each change into a deferred call to MicrophoneManager::selectOptimalInputDevice.
 * listenForDefaultInputDeviceChange must run before any change can be seen; the manager's
 * constructor calls it. The callback and the manager share the manager's
 * suppress-next-input-callback flag: the manager sets it when it writes the default itself, and
 * the callback spends it, so a change the application made starts no new choice.
 */
#include "audio/DefaultInputDeviceListener.h"

#include "audio/AudioHooks.h"
#include "audio/MicrophoneManager.h"
#include "core/LogManager.h"
#include "platform/AudioSources.h"

#include <QTimer>

namespace {
void log(LogLevel level, const QString &message)
{
    LogManager::shared().log(level, message);
}
} // namespace

DefaultInputDeviceListener::DefaultInputDeviceListener(MicrophoneManager &manager, QObject *parent)
    : QObject(parent), m_manager(manager)
{
}

void DefaultInputDeviceListener::listenForDefaultInputDeviceChange()
{
    log(LogLevel::info, QStringLiteral("DefaultInputDeviceListener.listenForDefaultInputDeviceChange()"));
    // A second call returns early, so the slot is never connected twice, which would run the
    // callback twice per change.
    if (m_listening)
        return;
    // The connection's bool conversion is false when connect failed; that result becomes the
    // listening state, so a later call can try again.
    m_listening = bool(connect(&m_manager.sources(), &AudioSources::defaultSourceChanged, this,
                               &DefaultInputDeviceListener::defaultInputDeviceChangeCallback));
    if (!m_listening)
        log(LogLevel::error, QStringLiteral("DefaultInputDeviceListener.listenForDefaultInputDeviceChange() - error "
                                            "setting up audio device change listener: -1"));
}

void DefaultInputDeviceListener::defaultInputDeviceChangeCallback(const QString &)
{
    log(LogLevel::info, QStringLiteral("DefaultInputDeviceListener.defaultInputDeviceChangeCallback()"));
    // With no resolvable default source (server not reachable or no default), the change ends here
    // with no new choice.
    if (!m_manager.defaultInputDeviceID())
        return; // logged by defaultInputDeviceID()
    // Queued with a zero-delay single shot on the manager's event loop, so the choice runs after
    // the current signal delivery; with the manager as context object, the call is dropped if the
    // manager is destroyed first.
    QTimer::singleShot(0, &m_manager, [manager = &m_manager] {
        const auto &hooks = AudioHooks::shared();
        // With no status hook installed, the gap is logged and the change is handled as if the app
        // were not recording.
        if (!hooks.appStatus) {
            AudioHooks::logMissingAppDelegate();
        } else if (hooks.appStatus() == AppActivity::recording) {
            log(LogLevel::warning, QStringLiteral("DefaultInputDeviceListener.defaultInputDeviceChangeCallback() - app "
                                                  "is .recording, will not refresh!!"));
            // The one-shot is spent on this change all the same; kept, it would swallow the user's next one.
            manager->setSuppressNextInputCallback(false);
            return;
        }
        // Set by setSystemDefaultInputDevice just before it writes the default; one change is
        // absorbed and the flag is cleared.
        if (manager->suppressNextInputCallback()) {
            manager->setSuppressNextInputCallback(false);
            log(LogLevel::info, QStringLiteral("DefaultInputDeviceListener.defaultInputDeviceChangeCallback() - Input "
                                               "change callback suppressed (manual override in progress)"));
            return;
        }
        // ignoreUserSelection false keeps a remembered user pick eligible; forceRefresh true
        // bypasses the 0.1 s throttle.
        manager->selectOptimalInputDevice(false, true);
    });
}
