/*
 * Reads the power source state from UPower with two chained asynchronous GetAll calls, one on the
 * daemon object and one on the display device, and combines both property maps in describe(). When
 * the daemon call fails, the sysfs reader answers instead; when only the device call fails, the
 * answer is nullopt. PropertiesChanged on either object re-emits changed() without details, so
 * listeners read again through readFirstPowerSource().
 */
#include "platform/dbus/UPowerPowerSources.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <cmath>

namespace {
constexpr auto kPropertiesInterface = "org.freedesktop.DBus.Properties";
constexpr auto kDaemonInterface = "org.freedesktop.UPower";
constexpr auto kDeviceInterface = "org.freedesktop.UPower.Device";
// describe() rejects a display device whose Type holds any other value.
constexpr uint kDeviceTypeBattery = 2;
} // namespace

UPowerPowerSources::UPowerPowerSources(QDBusConnection bus, QString sysfsRoot, QObject *parent)
    : PowerSources(parent), m_bus(std::move(bus)), m_fallback(std::move(sysfsRoot))
{
    const QString service = QLatin1String(kService);
    // Both objects are watched because OnBattery lives on the daemon and the level on the display
    // device; the connect results are not checked.
    for (const char *path : {kPath, kDisplayDevicePath}) {
        m_bus.connect(service, QLatin1String(path), QLatin1String(kPropertiesInterface),
                      QStringLiteral("PropertiesChanged"), this,
                      SLOT(onPropertiesChanged(QString, QVariantMap, QStringList)));
    }
}

void UPowerPowerSources::getAll(const QString &path, const QString &interface,
                                std::function<void(std::optional<QVariantMap>)> done)
{
    // Without a bus connection the failure is still delivered through the event loop, so callers
    // see the same timing as for a real reply.
    if (!m_bus.isConnected()) {
        QMetaObject::invokeMethod(
            this, [done = std::move(done)] { done(std::nullopt); }, Qt::QueuedConnection);
        return;
    }
    const QDBusMessage call =
        QDBusMessage::createMethodCall(QLatin1String(kService), path, QLatin1String(kPropertiesInterface),
                                       QStringLiteral("GetAll"))
        << interface;
    // The watcher is parented to this object and deletes itself once its reply is handled.
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this); // owned by this
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [done = std::move(done)](QDBusPendingCallWatcher *w) {
        const QDBusPendingReply<QVariantMap> reply = *w;
        w->deleteLater();
        if (reply.isError())
            done(std::nullopt);
        else
            done(reply.value());
    });
}

void UPowerPowerSources::readFirstPowerSource(ReadCallback done)
{
    // The device is asked only after the daemon answers; the daemon's map is copied into the
    // second callback so both maps reach describe() together.
    getAll(QLatin1String(kPath), QLatin1String(kDaemonInterface),
           [this, done = std::move(done)](std::optional<QVariantMap> daemon) mutable {
               if (!daemon) {
                   // No UPower on this system (containers, minimal installs): the kernel's view.
                   done(m_fallback.read());
                   return;
               }
               getAll(QLatin1String(kDisplayDevicePath), QLatin1String(kDeviceInterface),
                      [daemon = *daemon, done = std::move(done)](std::optional<QVariantMap> device) {
                          done(device ? describe(daemon, *device) : std::nullopt);
                      });
           });
}

std::optional<PowerSourceDescription> UPowerPowerSources::describe(const QVariantMap &daemon, const QVariantMap &device)
{
    // A display device of another type, or one without a battery present, yields nullopt even
    // though UPower answered.
    if (device.value(QStringLiteral("Type")).toUInt() != kDeviceTypeBattery ||
        !device.value(QStringLiteral("IsPresent")).toBool())
        return std::nullopt;
    PowerSourceDescription description;
    const bool onBattery = daemon.value(QStringLiteral("OnBattery")).toBool();
    description.state = QLatin1String(onBattery ? kBatteryPower : kACPower);
    const QString model = device.value(QStringLiteral("Model")).toString();
    // An empty Model falls back to the name Battery.
    description.name = model.isEmpty() ? QStringLiteral("Battery") : model;
    const QVariant percentage = device.value(QStringLiteral("Percentage"));
    if (percentage.isValid()) {
        // Percentage is a double rounded to the nearest whole number, e.g. 57.6 becomes 58 out of
        // 100; a missing property leaves both capacity fields unset.
        description.currentCapacity = qint64(std::lround(percentage.toDouble()));
        description.maxCapacity = 100;
    }
    return description;
}

void UPowerPowerSources::onPropertiesChanged(const QString &, const QVariantMap &, const QStringList &)
{
    emit changed();
}

std::unique_ptr<PowerSources> PowerSources::createDefault()
{
    return std::make_unique<UPowerPowerSources>();
}
