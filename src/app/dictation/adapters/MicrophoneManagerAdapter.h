/*
 * Declares the adapter that gives the dictation flow the microphone through a borrowed
 * audio-subsystem manager.
 */
#pragma once

#include "app/dictation/ports/DictationMicrophone.h"

class MicrophoneManager;

// The input devices of the audio subsystem.
class MicrophoneManagerAdapter : public DictationMicrophone {
public:
    explicit MicrophoneManagerAdapter(MicrophoneManager &manager);

    std::optional<MicDevice> selectOptimalInputDevice() override;
    MicrophoneMuteState muteState(const MicDevice &device) override;
    bool setMuted(const MicDevice &device, bool muted) override;
    std::optional<float> inputVolume(const MicDevice &device) override;
    bool setInputVolume(const MicDevice &device, float volume) override;

private:
    // Held by reference and never owned, so the manager must outlive the adapter.
    MicrophoneManager &m_manager;
};
