#pragma once

#include "platform/PowerSources.h"

// Power sources read from /sys/class/power_supply: the fallback when UPower is not on the system bus.
// The kernel offers no change notification here without udev, so `changed()` never fires.
class SysfsPowerSources : public PowerSources {
    Q_OBJECT

public:
    explicit SysfsPowerSources(QString root = QStringLiteral("/sys/class/power_supply"), QObject *parent = nullptr);

    void readFirstPowerSource(ReadCallback done) override;

    // The synchronous read behind readFirstPowerSource() (a handful of tiny sysfs files).
    std::optional<PowerSourceDescription> read() const;

private:
    QString m_root;
};
