#pragma once

#include <QObject>
#include <QString>

class MicrophoneManager;

// Follows the sound server's default source: a change made outside the application (a desktop sound
// setting) asks the microphone manager for a new choice, unless the dictation records or the manager
// made the change itself.
class DefaultInputDeviceListener : public QObject {
    Q_OBJECT

public:
    explicit DefaultInputDeviceListener(MicrophoneManager &manager, QObject *parent = nullptr);

    void listenForDefaultInputDeviceChange();
    void defaultInputDeviceChangeCallback(const QString &defaultSource);

private:
    MicrophoneManager &m_manager;
    bool m_listening = false;
};
