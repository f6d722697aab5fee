#pragma once

#include "platform/PowerSources.h"
#include "platform/dbus/SysfsPowerSources.h"

#include <QDBusConnection>
#include <QVariantMap>

// Power sources from UPower over D-Bus (org.freedesktop.UPower): the display device gives the battery
// level, the daemon's OnBattery property the power source state. Change signals come from
// PropertiesChanged, so nothing is polled. When UPower does not answer, reads fall back to sysfs.
class UPowerPowerSources : public PowerSources {
    Q_OBJECT

public:
    static constexpr auto kService = "org.freedesktop.UPower";
    static constexpr auto kPath = "/org/freedesktop/UPower";
    static constexpr auto kDisplayDevicePath = "/org/freedesktop/UPower/devices/DisplayDevice";

    explicit UPowerPowerSources(QDBusConnection bus = QDBusConnection::systemBus(),
                                QString sysfsRoot = QStringLiteral("/sys/class/power_supply"),
                                QObject *parent = nullptr);

    void readFirstPowerSource(ReadCallback done) override;

    // The description from the two property maps (daemon, display device); nullopt without a battery.
    static std::optional<PowerSourceDescription> describe(const QVariantMap &daemon, const QVariantMap &device);

private slots:
    void onPropertiesChanged(const QString &interface, const QVariantMap &changed, const QStringList &invalidated);

private:
    void getAll(const QString &path, const QString &interface, std::function<void(std::optional<QVariantMap>)> done);

    QDBusConnection m_bus;
    SysfsPowerSources m_fallback;
};
