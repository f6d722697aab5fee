/*
 * Turns sound-server source additions and removals, and system wake notifications, into deferred
 * calls to MicrophoneManager::selectOptimalInputDevice that ignore the user's remembered pick and
 * force a refresh. The constructor wires the signals from the manager's AudioSources and, when one
 * is given, the SleepMonitor. The add and remove paths share deviceChanged, which drops monitor
 * sources and, while the dictation hook reports recording, the whole change. Wake events skip both
 * filters.
 */
#include "audio/InputDeviceListener.h"

#include "audio/AudioHooks.h"
#include "audio/MicrophoneManager.h"
#include "core/LogManager.h"
#include "platform/AudioSources.h"
#include "platform/SleepMonitor.h"

#include <QTimer>

namespace {
void log(LogLevel level, const QString &message)
{
    LogManager::shared().log(level, message);
}

// Builds a log label: index 3, description "Desk" and name "in" give source #3 "Desk" (in), with
// ", monitor" appended after the parenthesis for a monitor source.
QString describeEvent(const AudioSourceInfo &source)
{
    return QStringLiteral("source #%1 \"%2\" (%3)%4")
        .arg(source.index)
        .arg(source.description, source.name, source.isMonitor() ? QStringLiteral(", monitor") : QString());
}
} // namespace

InputDeviceListener::InputDeviceListener(MicrophoneManager &manager, SleepMonitor *sleepMonitor, QObject *parent)
    : QObject(parent), m_manager(manager)
{
    connect(&manager.sources(), &AudioSources::sourceAdded, this, &InputDeviceListener::deviceWasAdded);
    connect(&manager.sources(), &AudioSources::sourceRemoved, this, &InputDeviceListener::deviceWasRemoved);
    m_isListening = true;
    // Without a sleep monitor, waking starts no new choice.
    if (sleepMonitor)
        connect(sleepMonitor, &SleepMonitor::didWake, this, &InputDeviceListener::systemDidWake);
}

void InputDeviceListener::deviceWasAdded(const AudioSourceInfo &source)
{
    deviceChanged("deviceWasAdded", "added", source);
}

void InputDeviceListener::deviceWasRemoved(const AudioSourceInfo &source)
{
    deviceChanged("deviceWasRemoved", "removed", source);
}

void InputDeviceListener::deviceChanged(const char *method, const char *what, const AudioSourceInfo &source)
{
    // The method name lets both entry points log under their own name.
    const QString prefix = QStringLiteral("InputDeviceListener.%1() - ").arg(QLatin1String(method));
    log(LogLevel::info, prefix + QStringLiteral("notification: ") + describeEvent(source));
    if (source.isMonitor())
        return; // what a sink plays, not an input device
    log(LogLevel::info, prefix + QStringLiteral("audio device was %1: ").arg(QLatin1String(what)) + source.description);
    const auto &hooks = AudioHooks::shared();
    // The hook may be unset; the change is then handled as when not recording.
    if (hooks.isDictationRecording && hooks.isDictationRecording())
        return;
    // Deferred on the manager's loop, so the selection runs after the server's event is handled;
    // true, true ignores the stored pick and forces the refresh past the throttle.
    QTimer::singleShot(0, &m_manager, [manager = &m_manager] { manager->selectOptimalInputDevice(true, true); });
}

void InputDeviceListener::systemDidWake()
{
    log(LogLevel::info, QStringLiteral("InputDeviceListener.systemDidWake()"));
    // After a wake, the list is rebuilt unthrottled, with no recording check.
    QTimer::singleShot(0, &m_manager, [manager = &m_manager] { manager->selectOptimalInputDevice(true, true); });
}
