#pragma once

#include "core/MicDevice.h"

#include <optional>

enum class MicrophoneMuteState { notMuted, muted, queryFailed };

// Input-device preparation before a dictation: the best device, its mute state and input volume
// (0.0 to 1.0).
class DictationMicrophone {
public:
    virtual ~DictationMicrophone() = default;

    // Chooses the device, makes it the default input and returns it; none when there is no input.
    virtual std::optional<MicDevice> selectOptimalInputDevice() = 0;
    virtual MicrophoneMuteState muteState(const MicDevice &device) = 0;
    virtual bool setMuted(const MicDevice &device, bool muted) = 0;
    virtual std::optional<float> inputVolume(const MicDevice &device) = 0;
    virtual bool setInputVolume(const MicDevice &device, float volume) = 0;
};
