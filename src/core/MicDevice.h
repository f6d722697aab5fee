#pragma once

#include "core/MicDeviceTransportType.h"

#include <QHashFunctions>
#include <QString>

#include <cstdint>
#include <optional>

// One audio input device. Equal when id, name and transport are equal.
struct MicDevice {
    std::uint32_t id = 0;
    QString name;
    MicDeviceTransportType transportType = MicDeviceTransportType::unknown;

    friend bool operator==(const MicDevice &a, const MicDevice &b)
    {
        return a.id == b.id && a.name == b.name && a.transportType == b.transportType;
    }

    // One line for the log: "id=…, name="…", type=…, volume=0.50, muted=false, external=true".
    // The volume and mute state come from the audio layer; a part whose query failed (nullopt) is left out.
    QString description(std::optional<float> volume, std::optional<bool> muted) const
    {
        QString text = QStringLiteral("id=") + QString::number(id) + QStringLiteral(", name=\"") + name +
                       QStringLiteral("\", type=") + rawValue(transportType);
        if (volume)
            text += QStringLiteral(", volume=") + QString::number(double(*volume), 'f', 2);
        if (muted)
            text += QStringLiteral(", muted=") + (*muted ? QStringLiteral("true") : QStringLiteral("false"));
        text += QStringLiteral(", external=") +
                (isExternal(transportType) ? QStringLiteral("true") : QStringLiteral("false"));
        return text;
    }
};

inline size_t qHash(const MicDevice &device, size_t seed = 0) noexcept
{
    return qHashMulti(seed, device.id, device.name, rawValue(device.transportType));
}
