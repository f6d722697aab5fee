#pragma once

#include "core/RawValue.h"

#include <array>
#include <utility>

// How an input device is attached. The raw values are also the display names (not localized).
// `virtual_` carries a trailing underscore because `virtual` is a keyword; its raw value is "Virtual".
enum class MicDeviceTransportType {
    avb,
    bluetooth,
    builtin,
    displayPort,
    firewire,
    hdmi,
    pci,
    thunderbolt,
    usb,
    virtual_,
    continuity,
    unknown
};

template <> struct RawValues<MicDeviceTransportType> {
    static constexpr std::array<std::pair<MicDeviceTransportType, QStringView>, 12> table{{
        {MicDeviceTransportType::avb, u"AVB"},
        {MicDeviceTransportType::bluetooth, u"Bluetooth"},
        {MicDeviceTransportType::builtin, u"Built-in"},
        {MicDeviceTransportType::displayPort, u"DisplayPort"},
        {MicDeviceTransportType::firewire, u"Firewire"},
        {MicDeviceTransportType::hdmi, u"HDMI"},
        {MicDeviceTransportType::pci, u"PCI"},
        {MicDeviceTransportType::thunderbolt, u"Thunderbolt"},
        {MicDeviceTransportType::usb, u"USB"},
        {MicDeviceTransportType::virtual_, u"Virtual"},
        {MicDeviceTransportType::continuity, u"Continuity Camera"},
        {MicDeviceTransportType::unknown, u"Unknown"},
    }};
};

// DisplayPort, FireWire, HDMI, Thunderbolt and USB count as an external microphone; Bluetooth does not.
constexpr bool isExternal(MicDeviceTransportType type)
{
    switch (type) {
    case MicDeviceTransportType::displayPort:
    case MicDeviceTransportType::firewire:
    case MicDeviceTransportType::hdmi:
    case MicDeviceTransportType::thunderbolt:
    case MicDeviceTransportType::usb:
        return true;
    default:
        return false;
    }
}
