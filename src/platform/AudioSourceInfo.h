#pragma once

#include <QMetaType>
#include <QString>

#include <cstdint>

// One capture source of the sound server as the audio layer sees it.
struct AudioSourceInfo {
    std::uint32_t index = 0; // the server's id; new sources get higher ids
    QString name;            // the server's name ("alsa_input.usb-…"), used to address it
    QString description;     // the human-readable name shown to the user
    QString bus;             // the "device.bus" property ("usb", "pci", "bluetooth", …), empty when none
    QString monitorOfSink;   // for a sink's monitor: that sink's name; empty for real inputs
    int channels = 0;
    float volume = 0.0f; // average over the channels, 1.0 = the server's normal (100 %) volume
    bool muted = false;

    bool isMonitor() const { return !monitorOfSink.isEmpty(); }
};

Q_DECLARE_METATYPE(AudioSourceInfo)
