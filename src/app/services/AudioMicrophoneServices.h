#pragma once

#include "app/services/MicrophoneServices.h"

// MicrophoneServices on the audio subsystem: MicrophoneManager for the devices, the sound server's
// source list for the permission answers, logind's sleep watch for wake-ups.
class AudioMicrophoneServices : public MicrophoneServices {
public:
    void refreshMicDevices(const QString &caller, bool force) override;
    QList<MicDevice> mics() const override;
    std::optional<MicDevice> bestMicrophone() override;
    void setSystemDefaultInputDevice(const MicDevice &device) override;
    MicrophoneAuthorization microphoneAuthorization() const override;
    bool hasMonitorSource() const override;
    void watchForWake(QObject *context, std::function<void()> onWake) override;
};
