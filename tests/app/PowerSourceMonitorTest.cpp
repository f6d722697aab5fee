/*
 * Tests reading and logging the power source. PowerSourceMonitor::describe formats one log line,
 * and a running monitor logs at start and on each change signal from its PowerSources.
 * SysfsPowerSources reads a directory of power supply entries, and UPowerPowerSources maps UPower
 * properties or falls back to sysfs. FakePowerSources answers synchronously with whatever answer
 * holds and emits changed on demand. SysfsTree builds attribute files in a temporary directory.
 */
#include "app/PowerSourceMonitor.h"
#include "platform/dbus/SysfsPowerSources.h"
#include "platform/dbus/UPowerPowerSources.h"

#include "ShellTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Power sources whose answer the test sets.
class FakePowerSources : public PowerSources {
public:
    // Read by each readFirstPowerSource call; an empty value stands for an unreadable source.
    std::optional<PowerSourceDescription> answer;
    // The callback runs before readFirstPowerSource returns, so the monitor logs without needing
    // the event loop.
    void readFirstPowerSource(ReadCallback done) override { done(answer); }
    void announceChange() { emit changed(); }
};

TEST(PowerSourceMonitorTest, DescribesTheSourceAsTheLogShowsIt)
{
    struct Case {
        PowerSourceDescription description;
        QString expected;
    };
    const QString prefix = QStringLiteral("PowerSourceMonitor.logCurrentPowerState() - R — ");
    // The battery percentage is current over max, truncated: 2 of 3 gives 66. A missing capacity
    // or a max of 0 gives -1, and an empty name or state prints unknown.
    const Case cases[] = {
        {{QStringLiteral("Battery Power"), QStringLiteral("BAT0"), 45, 100},
         prefix + QStringLiteral("BAT0, powerSource=Battery Power, battery=45%")},
        {{QStringLiteral("AC Power"), QStringLiteral("BAT0"), 2, 3},
         prefix + QStringLiteral("BAT0, powerSource=AC Power, battery=66%")},
        {{QStringLiteral("AC Power"), QStringLiteral("BAT0"), 45, std::nullopt},
         prefix + QStringLiteral("BAT0, powerSource=AC Power, battery=-1%")},
        {{QString(), QString(), std::nullopt, 100},
         prefix + QStringLiteral("unknown, powerSource=unknown, battery=-1%")},
        {{QStringLiteral("AC Power"), QStringLiteral("BAT1"), 50, 0},
         prefix + QStringLiteral("BAT1, powerSource=AC Power, battery=-1%")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PowerSourceMonitor::describe(QStringLiteral("R"), c.description), c.expected);
}

TEST(PowerSourceMonitorTest, LogsAtStartAndAtEveryChange)
{
    auto sources = std::make_unique<FakePowerSources>();
    // The raw pointer stays valid after ownership moves to the monitor and lets the test change
    // answers.
    FakePowerSources *fake = sources.get();
    fake->answer = PowerSourceDescription{QStringLiteral("AC Power"), QStringLiteral("BAT0"), 80, 100};
    PowerSourceMonitor monitor(std::move(sources));
    const qsizetype before = ShellTest::logMessages().size();

    monitor.startMonitoring();
    // A second start logs nothing more.
    monitor.startMonitoring(); // once per process
    fake->answer = PowerSourceDescription{QStringLiteral("Battery Power"), QStringLiteral("BAT0"), 79, 100};
    fake->announceChange();
    // An empty answer logs the unreadable line and leaves lastPowerSource at Battery Power, as the
    // check below shows.
    fake->answer.reset();
    fake->announceChange();

    const QStringList lines = ShellTest::logMessagesSince(before);
    const QStringList expected{
        QStringLiteral("PowerSourceMonitor.startMonitoring() - started"),
        QStringLiteral("PowerSourceMonitor.logCurrentPowerState() - 🔋 Initial power state at startup — BAT0, "
                       "powerSource=AC Power, battery=80%"),
        QStringLiteral("PowerSourceMonitor.logCurrentPowerState() - ⚡️ Power source changed — BAT0, "
                       "powerSource=Battery Power, battery=79%"),
        QStringLiteral("PowerSourceMonitor.logCurrentPowerState() - unable to read power source info"),
    };
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(monitor.lastPowerSource(), QStringLiteral("Battery Power"));
    EXPECT_TRUE(monitor.lastPowerEventDate().has_value());
}

class SysfsTree {
public:
    void add(const QString &name, const QMap<QString, QString> &attributes)
    {
        // mkpath also succeeds on an existing folder, so add can be called again to overwrite
        // attributes, as the mains test does.
        QDir(dir.path()).mkpath(name);
        for (auto it = attributes.cbegin(); it != attributes.cend(); ++it) {
            QFile file(dir.path() + u'/' + name + u'/' + it.key());
            file.open(QIODevice::WriteOnly);
            // Each value ends in a newline, so the reader has to cope with a trailing line break.
            file.write(it.value().toUtf8() + '\n');
        }
    }
    QTemporaryDir dir;
};

TEST(SysfsPowerSourcesTest, ReadsTheFirstBatteryAndTheMainsState)
{
    SysfsTree tree;
    tree.add(QStringLiteral("AC"),
             {{QStringLiteral("type"), QStringLiteral("Mains")}, {QStringLiteral("online"), QStringLiteral("0")}});
    tree.add(QStringLiteral("BAT0"), {{QStringLiteral("type"), QStringLiteral("Battery")},
                                      {QStringLiteral("status"), QStringLiteral("Discharging")},
                                      {QStringLiteral("capacity"), QStringLiteral("45")}});
    tree.add(QStringLiteral("BAT1"),
             {{QStringLiteral("type"), QStringLiteral("Battery")}, {QStringLiteral("capacity"), QStringLiteral("99")}});
    // BAT0 is taken as the first battery ahead of BAT1; mains offline gives Battery Power, and the
    // max capacity is 100.
    const auto description = SysfsPowerSources(tree.dir.path()).read();
    ASSERT_TRUE(description);
    EXPECT_EQ(description->name, QStringLiteral("BAT0"));
    EXPECT_EQ(description->state, QStringLiteral("Battery Power"));
    EXPECT_EQ(description->currentCapacity, 45);
    EXPECT_EQ(description->maxCapacity, 100);

    // Rewriting only online keeps the other files, and 1 switches the state to AC Power.
    tree.add(QStringLiteral("AC"), {{QStringLiteral("online"), QStringLiteral("1")}});
    EXPECT_EQ(SysfsPowerSources(tree.dir.path()).read()->state, QStringLiteral("AC Power"));
}

TEST(SysfsPowerSourcesTest, NoBatteryIsNoPowerSource)
{
    SysfsTree tree;
    tree.add(QStringLiteral("AC"),
             {{QStringLiteral("type"), QStringLiteral("Mains")}, {QStringLiteral("online"), QStringLiteral("1")}});
    EXPECT_FALSE(SysfsPowerSources(tree.dir.path()).read());
    // A tree with mains only and a missing directory both give no description.
    EXPECT_FALSE(SysfsPowerSources(tree.dir.path() + QStringLiteral("/missing")).read());
}

TEST(UPowerPowerSourcesTest, DescribesTheDisplayDevice)
{
    const QVariantMap onBattery{{QStringLiteral("OnBattery"), true}};
    // Type 2 with IsPresent marks a present battery; 44.6 percent rounds to 45, and the empty
    // model name becomes Battery.
    const QVariantMap battery{{QStringLiteral("Type"), 2u},
                              {QStringLiteral("IsPresent"), true},
                              {QStringLiteral("Percentage"), 44.6},
                              {QStringLiteral("Model"), QString()}};
    const auto description = UPowerPowerSources::describe(onBattery, battery);
    ASSERT_TRUE(description);
    EXPECT_EQ(description->state, QStringLiteral("Battery Power"));
    EXPECT_EQ(description->name, QStringLiteral("Battery"));
    EXPECT_EQ(description->currentCapacity, 45);

    QVariantMap absent = battery;
    absent[QStringLiteral("IsPresent")] = false;
    // A battery reported as not present yields no description.
    EXPECT_FALSE(UPowerPowerSources::describe(onBattery, absent));
}

TEST(UPowerPowerSourcesTest, FallsBackToSysfsWithoutUPower)
{
    SysfsTree tree;
    tree.add(QStringLiteral("BAT0"), {{QStringLiteral("type"), QStringLiteral("Battery")},
                                      {QStringLiteral("status"), QStringLiteral("Charging")},
                                      {QStringLiteral("capacity"), QStringLiteral("70")}});
    // A bus connection that never connected stands for a system without UPower.
    UPowerPowerSources sources(QDBusConnection(QStringLiteral("ordella-test-no-bus")), tree.dir.path());
    std::optional<PowerSourceDescription> result;
    bool answered = false;
    sources.readFirstPowerSource([&](std::optional<PowerSourceDescription> d) {
        result = d;
        answered = true;
    });
    // The answer arrives through the callback, possibly later, so the test waits for it; Charging
    // gives AC Power even with no mains entry in the tree.
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered; }, 2000));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->currentCapacity, 70);
    EXPECT_EQ(result->state, QStringLiteral("AC Power"));
}

} // namespace
