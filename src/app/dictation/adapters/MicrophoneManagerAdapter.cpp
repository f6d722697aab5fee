/*
 * Forwards the dictation flow's microphone calls to the audio subsystem's manager. Each device is
 * addressed by its id, and the manager's optional mute answer becomes a three-way state.
 */
#include "app/dictation/adapters/MicrophoneManagerAdapter.h"

#include "audio/MicrophoneManager.h"

MicrophoneManagerAdapter::MicrophoneManagerAdapter(MicrophoneManager &manager) : m_manager(manager) {}

std::optional<MicDevice> MicrophoneManagerAdapter::selectOptimalInputDevice()
{
    // Both flags are passed as false; what they select is up to the manager.
    return m_manager.selectOptimalInputDevice(false, false);
}

MicrophoneMuteState MicrophoneManagerAdapter::muteState(const MicDevice &device)
{
    // No value means the manager could not read the state, and that is kept apart from "not
    // muted".
    const std::optional<bool> muted = m_manager.inputDeviceMuteState(device.id);
    if (!muted)
        return MicrophoneMuteState::queryFailed;
    return *muted ? MicrophoneMuteState::muted : MicrophoneMuteState::notMuted;
}

bool MicrophoneManagerAdapter::setMuted(const MicDevice &device, bool muted)
{
    return m_manager.setInputMuted(device.id, muted);
}

std::optional<float> MicrophoneManagerAdapter::inputVolume(const MicDevice &device)
{
    return m_manager.inputVolume(device.id);
}

bool MicrophoneManagerAdapter::setInputVolume(const MicDevice &device, float volume)
{
    return m_manager.setInputVolume(device.id, volume);
}
