#pragma once

#include "core/MicDevice.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <variant>

class AudioSources;
class DefaultInputDeviceListener;
class InputDeviceListener;
class SleepMonitor;
class UserDefaults;

// Why the device list could not be read.
struct MicrophoneError {
    QString description;
};

// Who asked for a device to become the default input.
enum class MicSelectionOrigin { automatic, user };

// The input devices (the sound server's sources without monitors), the device the application records
// from, and its mute state and volume. A choice takes effect by making the device the server's default
// source, which the recorder records. Used on the GUI thread only.
class MicrophoneManager : public QObject {
    Q_OBJECT

public:
    static constexpr double kMinRefreshInterval = 0.1; // seconds

    // Settings keys.
    static constexpr auto kLastKnownInputDeviceID = "lastKnownInputDeviceID";
    static constexpr auto kPreferExternalMicrophone = "preferExternalMicrophone";
    static constexpr auto kUserSelectedMicDeviceName = "userSelectedMicDeviceName";
    static constexpr auto kSetMicrophoneLevelToMaximum = "setMicrophoneLevelToMaximum";

    // The process's manager on the sound server; made on first use (GUI thread).
    static MicrophoneManager &shared();

    MicrophoneManager(AudioSources &sources, SleepMonitor *sleepMonitor, UserDefaults &defaults,
                      QObject *parent = nullptr);
    ~MicrophoneManager() override;

    QList<MicDevice> mics() const { return m_mics; }
    MicDevice selectedMic() const { return m_selectedMic; }
    bool suppressNextInputCallback() const { return m_suppressNextInputCallback; }
    void setSuppressNextInputCallback(bool suppress) { m_suppressNextInputCallback = suppress; }

    // Rebuilds `mics` from the server's sources: true when rebuilt, false when skipped (a refresh is
    // running, or the last one was less than 0.1 s ago and this one is not forced), an error when the
    // sound server is not reachable (the list stays as it was).
    std::variant<bool, MicrophoneError> refreshMicDevices(const QString &caller, bool force = false);
    // Device name → transport type (from the source's "device.bus") of every input device.
    QMap<QString, MicDeviceTransportType> listOfAVCaptureDevices() const;

    // Chooses the microphone, makes it the default input and returns it; none when there is no input.
    std::optional<MicDevice> selectOptimalInputDevice(bool ignoreUserSelection, bool forceRefresh);
    // Makes the device the default input. Only a user's choice is remembered as the preferred device.
    bool setSystemDefaultInputDevice(const MicDevice &device, MicSelectionOrigin origin);
    // A device picked in a menu or picker: the default input, the selected microphone and remembered.
    void selectMicByUser(const MicDevice &device);
    void maximizeMicrophoneVolume(std::uint32_t deviceID);
    // Raises the selected microphone; false when none is selected. Index 0 is a valid server source.
    bool maximizeSelectedMicrophoneVolume();

    // Mute state and input volume (1.0 = 100 %) from the server; none when the device is unknown.
    std::optional<bool> inputDeviceMuteState(std::uint32_t deviceID) const;
    std::optional<float> inputVolume(std::uint32_t deviceID) const;
    bool setInputMuted(std::uint32_t deviceID, bool muted);
    bool setInputVolume(std::uint32_t deviceID, float volume);
    // The default source's device id; none (logged) when the server has none.
    std::optional<std::uint32_t> defaultInputDeviceID() const;
    // MicDevice::description() with the live volume and mute state.
    QString describe(const MicDevice &device) const;

    static MicDeviceTransportType transportTypeForBus(const QString &bus);

    AudioSources &sources() const { return m_sources; }
    DefaultInputDeviceListener &inputDeviceHelper() const { return *m_inputDeviceHelper; }
    InputDeviceListener &deviceListener() const { return *m_deviceListener; }

signals:
    void micsChanged();
    void selectedMicChanged(const MicDevice &mic);

private:
    void setSelectedMic(const MicDevice &device);
    std::optional<QString> sourceName(std::uint32_t deviceID) const;

    AudioSources &m_sources;
    UserDefaults &m_defaults;
    QList<MicDevice> m_mics;
    MicDevice m_selectedMic;
    bool m_suppressNextInputCallback = false;
    bool m_refreshingMicDevices = false;
    double m_lastRefreshTime = 0;
    std::unique_ptr<DefaultInputDeviceListener> m_inputDeviceHelper;
    std::unique_ptr<InputDeviceListener> m_deviceListener;
};

// Whether the device's input is muted; none when it cannot be read.
std::optional<bool> getInputDeviceMuteState(std::uint32_t deviceID);
