#pragma once

#include "core/MicDevice.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QObject;

enum class MicrophoneAuthorization;

// What the shell uses of the audio subsystem: the input devices for the status menu, continuous
// speech for cancel, the sound server's answers for the permission checks and the wake-ups. The base
// class has no devices, no sound server and never wakes.
class MicrophoneServices {
public:
    virtual ~MicrophoneServices() = default;

    // MicrophoneManager.refreshMicDevices(caller:force:).
    virtual void refreshMicDevices(const QString &caller, bool force) { (void)caller, (void)force; }
    // MicrophoneManager.mics, in the order found.
    virtual QList<MicDevice> mics() const { return {}; }
    // The best input device (it also becomes the default input); none when there is none.
    virtual std::optional<MicDevice> bestMicrophone() { return std::nullopt; }
    virtual void setSystemDefaultInputDevice(const MicDevice &device) { (void)device; }

    virtual MicrophoneAuthorization microphoneAuthorization() const;
    virtual bool hasMonitorSource() const { return false; }

    // Calls `onWake` (in `context`) each time the computer wakes from sleep.
    virtual void watchForWake(QObject *context, std::function<void()> onWake) { (void)context, (void)onWake; }
};
