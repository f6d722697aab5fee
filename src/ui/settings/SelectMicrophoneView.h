#pragma once

#include "core/MicDevice.h"

#include <QComboBox>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class MicrophoneManager;

// The microphone picker: one item per input device, "name (transport)". Picking one makes it the
// sound server's default input and the user's choice; the selection shown is the manager's selected
// device. Moving the pointer onto the picker refreshes the list, except while a recording runs.
class MicrophonePickerView : public QComboBox {
    Q_OBJECT

public:
    // `isRecording` answers none when there is no application delegate to ask.
    MicrophonePickerView(MicrophoneManager &manager, std::function<std::optional<bool>()> isRecording,
                         QWidget *parent = nullptr);

    // The item text: "name (transport)".
    static QString itemText(const MicDevice &device);
    // The selected microphone when it is listed, else the first listed one, else the selected one.
    static MicDevice currentDevice(const QList<MicDevice> &mics, const MicDevice &selectedMic);

    void refreshDevicesUnlessRecording();

protected:
    void enterEvent(QEnterEvent *event) override;

private:
    void rebuild();

    MicrophoneManager &m_manager;
    std::function<std::optional<bool>()> m_isRecording;
    QList<MicDevice> m_shown;
};

// The Main tab's "Microphone" section: its headline and the picker.
class SelectMicrophoneView : public QWidget {
    Q_OBJECT

public:
    SelectMicrophoneView(MicrophoneManager &manager, std::function<std::optional<bool>()> isRecording,
                         QWidget *parent = nullptr);

    MicrophonePickerView *picker() const { return m_picker; }

private:
    MicrophonePickerView *m_picker;
};
