/*
 * Holds the audio subsystem's platform services in one process-wide object. Each getter creates
 * the default implementation on its first call, under the mutex. Each setter replaces what is
 * held, so a setter called before the first getter decides what later getters return.
 */
#include "audio/AudioPlatform.h"

#include "platform/AudioCapture.h"
#include "platform/AudioOutput.h"
#include "platform/AudioSources.h"
#include "platform/SleepMonitor.h"
#include "platform/SoundEventPlayer.h"

AudioPlatform::AudioPlatform() = default;
AudioPlatform::~AudioPlatform() = default;

AudioPlatform &AudioPlatform::shared()
{
    // Lives for the process: recorders may still use the capture while statics are torn down.
    static AudioPlatform *const instance = new AudioPlatform();
    return *instance;
}

std::shared_ptr<AudioCapture> AudioPlatform::capture()
{
    std::lock_guard lock(m_mutex);
    if (!m_capture)
        m_capture = AudioCapture::createDefault();
    // Returns a shared owner, so a caller keeps its capture even if a setter replaces it later.
    return m_capture;
}

std::shared_ptr<AudioOutput> AudioPlatform::output()
{
    std::lock_guard lock(m_mutex);
    if (!m_output)
        m_output = AudioOutput::createDefault();
    return m_output;
}

std::shared_ptr<SoundEventPlayer> AudioPlatform::soundEvents()
{
    std::lock_guard lock(m_mutex);
    if (!m_soundEvents)
        m_soundEvents = SoundEventPlayer::createDefault();
    return m_soundEvents;
}

AudioSources &AudioPlatform::sources()
{
    std::lock_guard lock(m_mutex);
    if (!m_sources)
        m_sources = AudioSources::createDefault();
    // Returns a reference to the owned object, so it stays valid only until setSources() replaces
    // it.
    return *m_sources;
}

SleepMonitor &AudioPlatform::sleepMonitor()
{
    std::lock_guard lock(m_mutex);
    if (!m_sleepMonitor)
        m_sleepMonitor = SleepMonitor::createDefault();
    return *m_sleepMonitor;
}

void AudioPlatform::setCapture(std::shared_ptr<AudioCapture> capture)
{
    std::lock_guard lock(m_mutex);
    m_capture = std::move(capture);
}

void AudioPlatform::setOutput(std::shared_ptr<AudioOutput> output)
{
    std::lock_guard lock(m_mutex);
    m_output = std::move(output);
}

void AudioPlatform::setSoundEvents(std::shared_ptr<SoundEventPlayer> player)
{
    std::lock_guard lock(m_mutex);
    m_soundEvents = std::move(player);
}

void AudioPlatform::setSources(std::unique_ptr<AudioSources> sources)
{
    std::lock_guard lock(m_mutex);
    m_sources = std::move(sources);
}

void AudioPlatform::setSleepMonitor(std::unique_ptr<SleepMonitor> monitor)
{
    std::lock_guard lock(m_mutex);
    m_sleepMonitor = std::move(monitor);
}
