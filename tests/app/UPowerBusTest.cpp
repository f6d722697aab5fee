#include "platform/dbus/UPowerPowerSources.h"
#include "testlib/PrivateBus.h"
#include "testlib/SessionRequirement.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A stand-in UPower daemon on a bus of the test's own: the daemon's OnBattery and the display device.
class FakeDaemon : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.UPower")
    Q_PROPERTY(bool OnBattery READ onBattery)

public:
    explicit FakeDaemon(QObject *parent) : QDBusAbstractAdaptor(parent) {}
    bool onBattery() const { return battery; }
    bool battery = true;
};

class FakeDevice : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.UPower.Device")
    Q_PROPERTY(uint Type READ type)
    Q_PROPERTY(bool IsPresent READ isPresent)
    Q_PROPERTY(double Percentage READ percentage)
    Q_PROPERTY(QString Model READ model)

public:
    explicit FakeDevice(QObject *parent) : QDBusAbstractAdaptor(parent) {}
    uint type() const { return 2; }
    bool isPresent() const { return true; }
    double percentage() const { return level; }
    QString model() const { return QStringLiteral("Test Battery"); }
    double level = 61.4;
};

TEST(UPowerBusTest, ReadsAndFollowsTheDaemonOverTheBus)
{
    // A bus of its own, where the UPower name is free; the service and the reader each get a connection.
    PrivateBus bus;
    if (bus.address().isEmpty())
        ORDELLA_SKIP_WITHOUT_SESSION(bus.error().toStdString());
    QDBusConnection service = bus.connect(QStringLiteral("fake-upower"));
    QDBusConnection client = bus.connect(QStringLiteral("upower-reader"));
    ASSERT_TRUE(service.isConnected() && client.isConnected()) << service.lastError().message().toStdString();
    ASSERT_TRUE(service.registerService(QLatin1String(UPowerPowerSources::kService)));

    QObject daemonObject;
    auto *daemon = new FakeDaemon(&daemonObject); // owned by daemonObject
    QObject deviceObject;
    new FakeDevice(&deviceObject); // owned by deviceObject
    ASSERT_TRUE(service.registerObject(QLatin1String(UPowerPowerSources::kPath), &daemonObject,
                                       QDBusConnection::ExportAdaptors));
    ASSERT_TRUE(service.registerObject(QLatin1String(UPowerPowerSources::kDisplayDevicePath), &deviceObject,
                                       QDBusConnection::ExportAdaptors));

    UPowerPowerSources sources(client);
    std::optional<PowerSourceDescription> result;
    bool answered = false;
    sources.readFirstPowerSource([&](std::optional<PowerSourceDescription> d) {
        result = d;
        answered = true;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered; }, 5000));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->state, QStringLiteral("Battery Power"));
    EXPECT_EQ(result->name, QStringLiteral("Test Battery"));
    EXPECT_EQ(result->currentCapacity, 61);

    // A property change announced by the daemon is a power-source change.
    QSignalSpy changed(&sources, &PowerSources::changed);
    // The reader's match rule went out on its connection before any later message: once the bus has
    // answered a ping sent after it, the rule is in place and the signal below is routed to the reader.
    QDBusPendingCall ping = client.asyncCall(
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ping.isFinished(); }, 5000));
    ASSERT_FALSE(ping.isError()) << ping.error().message().toStdString();
    daemon->battery = false;
    QDBusMessage signal = QDBusMessage::createSignal(QLatin1String(UPowerPowerSources::kPath),
                                                     QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("PropertiesChanged"));
    signal << QStringLiteral("org.freedesktop.UPower") << QVariantMap{{QStringLiteral("OnBattery"), false}}
           << QStringList();
    ASSERT_TRUE(service.send(signal));
    ASSERT_TRUE(QTest::qWaitFor([&] { return changed.count() > 0; }, 5000));

    service.unregisterObject(QLatin1String(UPowerPowerSources::kPath));
    service.unregisterObject(QLatin1String(UPowerPowerSources::kDisplayDevicePath));
}

} // namespace

#include "UPowerBusTest.moc"
