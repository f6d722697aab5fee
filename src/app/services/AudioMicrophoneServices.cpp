/*
 * Forwards device listing, refresh and selection to the shared MicrophoneManager. It derives the
 * microphone permission answers from the audio platform's source list, where monitor sources do
 * not count as microphones. Wake notifications come from the platform's sleep monitor.
 */
#include "app/services/AudioMicrophoneServices.h"

#include "app/AppPermissionHelper.h"
#include "audio/AudioPlatform.h"
#include "audio/MicrophoneManager.h"
#include "platform/AudioSources.h"
#include "platform/SleepMonitor.h"

void AudioMicrophoneServices::refreshMicDevices(const QString &caller, bool force)
{
    MicrophoneManager::shared().refreshMicDevices(caller, force);
}

QList<MicDevice> AudioMicrophoneServices::mics() const
{
    return MicrophoneManager::shared().mics();
}

std::optional<MicDevice> AudioMicrophoneServices::bestMicrophone()
{
    return MicrophoneManager::shared().selectOptimalInputDevice(false, false);
}

void AudioMicrophoneServices::setSystemDefaultInputDevice(const MicDevice &device)
{
    // A pick in a menu is a choice like the automatic one: selected, and raised at once.
    MicrophoneManager::shared().selectMicByUser(device);
}

MicrophoneAuthorization AudioMicrophoneServices::microphoneAuthorization() const
{
    const AudioSources &sources = AudioPlatform::shared().sources();
    // Until the source list is ready, the answer is undetermined rather than denied.
    if (!sources.isReady())
        return MicrophoneAuthorization::notDetermined;
    // Authorized as soon as one non-monitor source is found. A list holding only monitors, or an
    // empty list, is denied; for example, a monitor and a microphone together give authorized.
    for (const AudioSourceInfo &source : sources.sources()) {
        if (!source.isMonitor())
            return MicrophoneAuthorization::authorized;
    }
    return MicrophoneAuthorization::denied;
}

bool AudioMicrophoneServices::hasMonitorSource() const
{
    const AudioSources &sources = AudioPlatform::shared().sources();
    // A default-sink monitor name is enough, even if no listed source is flagged as a monitor.
    if (!sources.defaultSinkMonitorName().isEmpty())
        return true;
    for (const AudioSourceInfo &source : sources.sources()) {
        if (source.isMonitor())
            return true;
    }
    return false;
}

void AudioMicrophoneServices::watchForWake(QObject *context, std::function<void()> onWake)
{
    // The connection is tied to context: it is removed when context is destroyed, and onWake runs
    // in context's thread.
    QObject::connect(&AudioPlatform::shared().sleepMonitor(), &SleepMonitor::didWake, context, std::move(onWake));
}
