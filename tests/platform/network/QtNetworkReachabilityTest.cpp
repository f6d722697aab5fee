#include "platform/dbus/QtNetworkReachability.h"
#include "testlib/SessionRequirement.h"

#include <QDBusConnection>
#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

constexpr auto kPython = "/usr/bin/python3";
constexpr uint kDisconnected = 20;

QString standInScript()
{
    return QDir(qEnvironmentVariable("ORDELLA_SOURCE_DIR"))
        .filePath(QStringLiteral("tests/e2e/helpers/network_manager_standin.py"));
}

// NetworkManager's states as the look at launch and the monitor both judge them: networking switched off
// (asleep) is offline.
TEST(QtNetworkReachabilityTest, TheLookAtLaunchJudgesStatesAsTheMonitorDoes)
{
    using Reading = NetworkReachability::Reading;
    const struct {
        uint state;
        Reading reading;
    } cases[] = {
        {0, Reading::unknown},      {10, Reading::unsatisfied}, {20, Reading::unsatisfied},
        {30, Reading::unsatisfied}, {40, Reading::satisfied},   {50, Reading::satisfied},
        {60, Reading::satisfied},   {70, Reading::satisfied},   {80, Reading::unknown},
    };
    for (const auto &c : cases)
        EXPECT_EQ(QtNetworkReachability::readingOfState(c.state), c.reading) << c.state;
}

// The system bus is named once per process, so this executable holds this one test of it: a private bus plays
// the system bus, a stand-in NetworkManager walks through its states.
TEST(QtNetworkReachabilityTest, OnlyADisconnectedOrDisconnectingNetworkIsUnsatisfied)
{
    if (QProcess::execute(QString::fromLatin1(kPython), {QStringLiteral("-c"), QStringLiteral("import gi")}) != 0)
        ORDELLA_SKIP_WITHOUT_SESSION("python3-gi is not installed");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());

    QProcess bus;
    bus.start(QStringLiteral("dbus-daemon"),
              {QStringLiteral("--session"),
               QStringLiteral("--address=unix:path=") + dir.filePath(QStringLiteral("bus")), QStringLiteral("--nofork"),
               QStringLiteral("--nopidfile"), QStringLiteral("--print-address")});
    if (!bus.waitForStarted(10000))
        ORDELLA_SKIP_WITHOUT_SESSION("dbus-daemon is not installed");
    ASSERT_TRUE(QTest::qWaitFor([&] { return bus.canReadLine(); }, 10000));
    const QByteArray address = bus.readLine().trimmed();
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", address);

    QProcess standIn;
    standIn.start(QString::fromLatin1(kPython),
                  {standInScript(), QStringLiteral("serve"), QString::number(kDisconnected)});
    ASSERT_TRUE(QTest::qWaitFor([&] { return standIn.canReadLine(); }, 10000)) << standIn.readAllStandardError().data();
    ASSERT_EQ(standIn.readLine().trimmed(), QByteArray("ready"));

    // The look at launch answers later, never from inside the call.
    QtNetworkReachability reachability(QDBusConnection::systemBus());
    QSignalSpy readings(&reachability, &NetworkReachability::readingTaken);
    reachability.readOnce();
    EXPECT_TRUE(readings.isEmpty());
    ASSERT_TRUE(readings.wait(10000));
    EXPECT_EQ(readings.at(0).at(0).value<NetworkReachability::Reading>(), NetworkReachability::Reading::unsatisfied);

    ASSERT_TRUE(reachability.start());
    EXPECT_FALSE(reachability.isSatisfied());
    QSignalSpy changes(&reachability, &NetworkReachability::satisfiedChanged);

    // NMState numbers in the order the stand-in announces them. Only a change of the answer is signalled,
    // so the test waits only on those; the steps between are checked by the next change's arrival in order.
    struct Step {
        uint state;
        bool satisfied;
    };
    const Step steps[] = {
        {50, true},               // connected, local only: the backend server may be on it
        {60, true},               // connected to a site: no change
        {30, false},              // disconnecting
        {40, true},               // connecting: not known yet, so not refused
        {70, true},               // connected globally: no change
        {10, false},              // asleep: networking switched off
        {40, true},  {20, false}, // disconnected
        {10, false},              // asleep: no change
        {70, true},
    };
    QList<bool> expected;
    bool current = false;
    for (const Step &step : steps) {
        SCOPED_TRACE(step.state);
        ASSERT_EQ(QProcess::execute(QString::fromLatin1(kPython),
                                    {standInScript(), QStringLiteral("set"), QString::number(step.state)}),
                  0);
        if (step.satisfied == current)
            continue;
        current = step.satisfied;
        expected.append(current);
        ASSERT_TRUE(QTest::qWaitFor([&] { return changes.size() == expected.size(); }, 10000));
        EXPECT_EQ(reachability.isSatisfied(), current);
    }
    QList<bool> signalled;
    for (const QList<QVariant> &change : changes)
        signalled.append(change.at(0).toBool());
    EXPECT_EQ(signalled, expected);

    standIn.terminate();
    standIn.waitForFinished(5000);
    bus.terminate();
    bus.waitForFinished(5000);
}

} // namespace
