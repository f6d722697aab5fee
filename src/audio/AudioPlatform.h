#pragma once

#include <memory>
#include <mutex>

class AudioCapture;
class AudioOutput;
class AudioSources;
class SleepMonitor;
class SoundEventPlayer;

// The platform services the audio subsystem's shared objects use: the sound server's implementations
// by default, made on first use. Tests (or the shell) may install others before that first use.
class AudioPlatform {
public:
    static AudioPlatform &shared();

    std::shared_ptr<AudioCapture> capture();
    std::shared_ptr<AudioOutput> output();
    std::shared_ptr<SoundEventPlayer> soundEvents();
    // QObjects: made on, and used from, the GUI thread.
    AudioSources &sources();
    SleepMonitor &sleepMonitor();

    void setCapture(std::shared_ptr<AudioCapture> capture);
    void setOutput(std::shared_ptr<AudioOutput> output);
    void setSoundEvents(std::shared_ptr<SoundEventPlayer> player);
    void setSources(std::unique_ptr<AudioSources> sources);
    void setSleepMonitor(std::unique_ptr<SleepMonitor> monitor);

private:
    AudioPlatform();
    ~AudioPlatform();

    std::mutex m_mutex;
    std::shared_ptr<AudioCapture> m_capture;
    std::shared_ptr<AudioOutput> m_output;
    std::shared_ptr<SoundEventPlayer> m_soundEvents;
    std::unique_ptr<AudioSources> m_sources;
    std::unique_ptr<SleepMonitor> m_sleepMonitor;
};
