/*
 * Checks LogindSleepMonitor on the session bus. A second named connection claims the monitor's
 * service name and emits PrepareForSleep on its path and interface, standing in for logind. The
 * monitor should emit didWake once, for the false argument only. A monitor given an unconnected
 * bus reports that it is not listening. Without a reachable session bus the test is skipped
 * through ORDELLA_SKIP_WITHOUT_SESSION.
 */
#include "platform/dbus/LogindSleepMonitor.h"
#include "AudioTestSupport.h"
#include "testlib/SessionRequirement.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

#include <gtest/gtest.h>

using namespace AudioTestSupport;

namespace {

// logind on a private session bus: a second connection takes its name and sends PrepareForSleep.
TEST(LogindSleepMonitorTest, WakesOnPrepareForSleepFalseOnly)
{
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        ORDELLA_SKIP_WITHOUT_SESSION("no session bus");
    // Two separately named connections make sender and listener distinct bus clients; both are
    // disconnected by the same names at the end.
    QDBusConnection listener = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("listener"));
    QDBusConnection logind = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-logind"));
    if (!listener.isConnected() || !logind.isConnected())
        ORDELLA_SKIP_WITHOUT_SESSION("session bus not reachable");
    ASSERT_TRUE(logind.registerService(QString::fromLatin1(LogindSleepMonitor::kService)));

    LogindSleepMonitor monitor(listener);
    ASSERT_TRUE(monitor.isListening());
    int wakes = 0;
    QObject::connect(&monitor, &SleepMonitor::didWake, [&] { ++wakes; });
    // true (going to sleep) is sent first, then false; only the second may count as a wake.
    for (bool goingToSleep : {true, false}) {
        QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(LogindSleepMonitor::kPath),
                                                         QString::fromLatin1(LogindSleepMonitor::kInterface),
                                                         QStringLiteral("PrepareForSleep"));
        signal << goingToSleep;
        ASSERT_TRUE(logind.send(signal));
    }
    // After the first wake, a further 100 ms of events gives a wrong second wake time to arrive
    // before the count is checked.
    EXPECT_TRUE(waitUntil([&] { return wakes == 1; }, 3000));
    pump(100);
    EXPECT_EQ(wakes, 1);
    logind.unregisterService(QString::fromLatin1(LogindSleepMonitor::kService));
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-logind"));
    QDBusConnection::disconnectFromBus(QStringLiteral("listener"));
}

TEST(LogindSleepMonitorTest, WithoutABusItStaysSilent)
{
    // A connection looked up by a name that was never connected.
    LogindSleepMonitor monitor(QDBusConnection(QStringLiteral("not-connected")));
    EXPECT_FALSE(monitor.isListening());
}

} // namespace
