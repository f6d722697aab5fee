/*
 * Tests FrontmostAppTracker against a FakeWindowSystem. The activate helper adds a window, makes
 * it active and pumps the event loop so the tracker sees the change. The tracker's hooks append
 * names to journal and report the fixture's granted flag. Tests then check which app changes are
 * logged and which input-hook and window actions follow moving into and out of a settings
 * application.
 */
#include "app/FrontmostAppTracker.h"
#include "doubles/FakeWindowSystem.h"

#include "ShellTestSupport.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

class FrontmostAppTrackerTest : public ::testing::Test {
protected:
    FrontmostAppTrackerTest()
        : windowSystem(std::make_shared<FakeWindowSystem>()),
          tracker(windowSystem, FrontmostAppTracker::Hooks{
                                    [this] { journal.append(QStringLiteral("deregisterEventTap")); },
                                    [this](bool) { journal.append(QStringLiteral("registerEventTap")); },
                                    [this] { return granted; },
                                    [this] { journal.append(QStringLiteral("checkUsability")); },
                                    [this] { journal.append(QStringLiteral("activateFirstVisibleWindow")); },
                                })
    {
    }

    void activate(WindowSystem::WindowId id, const QString &instance, const QString &name, qint64 pid)
    {
        WindowSystem::WindowInfo info;
        info.id = id;
        info.pid = pid;
        info.wmClassInstance = instance;
        info.wmClassName = name;
        windowSystem->addWindow(info);
        windowSystem->setActive(id);
        // Several passes of the event loop let the tracker handle the activation before the caller
        // checks its state.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    std::shared_ptr<FakeWindowSystem> windowSystem;
    bool granted = true;
    QStringList journal;
    // tracker is declared after the fields its hooks capture, so those fields are built before it
    // and destroyed after it.
    FrontmostAppTracker tracker;
};

TEST_F(FrontmostAppTrackerTest, RecordsActivationsOncePerProcess)
{
    const qsizetype before = ShellTest::logMessages().size();
    activate(1, QStringLiteral("xterm"), QStringLiteral("XTerm"), 100);
    // Window 2 has the same pid 100 as window 1, so no new line is logged; the empty instance of
    // window 3 is logged as unknown.bundle.id.
    activate(2, QStringLiteral("xterm"), QStringLiteral("XTerm"), 100); // same process: nothing
    activate(3, QString(), QStringLiteral("Tool"), 200);
    const QStringList lines = ShellTest::logMessagesSince(before);
    EXPECT_EQ(lines,
              (QStringList{
                  QStringLiteral("FrontmostAppTracker.updateApps() - currentApp: XTerm (xterm) | previousApp: None"),
                  QStringLiteral(
                      "FrontmostAppTracker.updateApps() - currentApp: Tool (unknown.bundle.id) | previousApp: XTerm"),
              }));
    ASSERT_TRUE(tracker.previousApp());
    EXPECT_EQ(tracker.previousApp()->pid, 100);
    EXPECT_TRUE(journal.isEmpty());
}

TEST_F(FrontmostAppTrackerTest, WindowsWithoutANameOrOwnerAreIgnored)
{
    // A window with an empty class name, and one whose pid is left unset, both leave the current
    // app empty.
    activate(1, QStringLiteral("x"), QString(), 100);
    WindowSystem::WindowInfo noPid;
    noPid.id = 2;
    noPid.wmClassName = QStringLiteral("NoPid");
    windowSystem->addWindow(noPid);
    windowSystem->setActive(2);
    EXPECT_FALSE(tracker.currentApp());
}

TEST_F(FrontmostAppTrackerTest, LeavingTheSystemSettingsBringsTheInputHookBack)
{
    activate(1, QStringLiteral("xterm"), QStringLiteral("XTerm"), 100);
    // Entering the settings application removes the input hook; leaving it checks usability and,
    // when granted, registers the hook again.
    activate(2, QStringLiteral("gnome-control-center"), QStringLiteral("Gnome-control-center"), 300);
    EXPECT_EQ(journal, QStringList{QStringLiteral("deregisterEventTap")});
    journal.clear();
    activate(1, QStringLiteral("xterm"), QStringLiteral("XTerm"), 100);
    EXPECT_EQ(journal, (QStringList{QStringLiteral("checkUsability"), QStringLiteral("registerEventTap")}));

    // Without access, Ordella comes to the front instead.
    granted = false;
    // The new pid 301 makes this activation count as a new process, so the tracker reacts again.
    activate(2, QStringLiteral("gnome-control-center"), QStringLiteral("Gnome-control-center"), 301);
    journal.clear();
    activate(1, QStringLiteral("xterm"), QStringLiteral("XTerm"), 100);
    EXPECT_EQ(journal, (QStringList{QStringLiteral("checkUsability"), QStringLiteral("activateFirstVisibleWindow")}));
}

TEST_F(FrontmostAppTrackerTest, ARelaunchedSettingsApplicationOnlyRemovesTheHookAgain)
{
    // Two different pids of the settings application each remove the hook, with no registration in
    // between.
    activate(2, QStringLiteral("systemsettings"), QStringLiteral("systemsettings"), 300);
    activate(3, QStringLiteral("systemsettings"), QStringLiteral("systemsettings"), 301);
    EXPECT_EQ(journal, (QStringList{QStringLiteral("deregisterEventTap"), QStringLiteral("deregisterEventTap")}));
}

} // namespace
