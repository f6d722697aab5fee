#pragma once

#include <QObject>

struct AudioSourceInfo;
class MicrophoneManager;
class SleepMonitor;

// Follows input devices coming and going (the sound server's source events; monitors are not input
// devices) and the computer waking up, and asks the microphone manager for a new choice. While the
// dictation recorder records, device changes start no new choice; a wake always does.
class InputDeviceListener : public QObject {
    Q_OBJECT

public:
    InputDeviceListener(MicrophoneManager &manager, SleepMonitor *sleepMonitor, QObject *parent = nullptr);

    bool isListening() const { return m_isListening; }

    void deviceWasAdded(const AudioSourceInfo &source);
    void deviceWasRemoved(const AudioSourceInfo &source);
    void systemDidWake();

private:
    void deviceChanged(const char *method, const char *what, const AudioSourceInfo &source);

    MicrophoneManager &m_manager;
    bool m_isListening = false;
};
