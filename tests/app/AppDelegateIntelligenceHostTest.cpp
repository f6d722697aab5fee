/*
 * Tests AppDelegateIntelligenceHost::switchToPreviousApp, with FakeWindowSystem installed as the
 * window service. The host activates the remembered window and runs its callback only afterwards.
 * SetUp remembers window 7 of process 4242 and then leaves no window active. The second test
 * instead puts a window of this process in front with nothing remembered to return to.
 */
#include "app/dictation/adapters/AppDelegateIntelligenceHost.h"

#include "core/system/RememberedWindow.h"
#include "core/system/SystemServices.h"
#include "doubles/FakeWindowSystem.h"

#include <QCoreApplication>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace {

class AppDelegateIntelligenceHostTest : public ::testing::Test {
protected:
    // Window 7 must be active while it is remembered; afterwards nothing is active, so the switch
    // starts from a blank front.
    void SetUp() override
    {
        windows = std::make_shared<FakeWindowSystem>();
        SystemServices services;
        services.windowSystem = windows;
        AppHelpers::installSystemServices(std::move(services));
        windows->addWindow(WindowSystem::WindowInfo{7, 4242});
        windows->setActive(7);
        AppHelpers::rememberFrontmostWindow();
        windows->setActive(std::nullopt);
    }
    void TearDown() override
    {
        // Restores empty system services so the fake does not reach later tests.
        AppHelpers::forgetRememberedWindow();
        AppHelpers::installSystemServices({});
    }

    std::shared_ptr<FakeWindowSystem> windows;
    AppDelegateIntelligenceHost host;
};

TEST_F(AppDelegateIntelligenceHostTest, SwitchingBackActivatesTheRememberedWindowThenGoesOn)
{
    bool done = false;
    host.switchToPreviousApp([&done] { done = true; });
    // Switching back activated only the remembered window, 7.
    EXPECT_EQ(windows->activated, std::vector<WindowSystem::WindowId>{7});
    EXPECT_FALSE(done); // never within the call
    EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 1000));
}

TEST_F(AppDelegateIntelligenceHostTest, SwitchingBackWaitsForAnotherApplicationAndGivesUpInTime)
{
    windows->windows.clear(); // nothing to return to: our own window stays in front
    windows->addWindow(WindowSystem::WindowInfo{5, QCoreApplication::applicationPid()});
    windows->setActive(5);
    bool done = false;
    host.switchToPreviousApp([&done] { done = true; });
    QTest::qWait(300);
    EXPECT_FALSE(done);
    windows->addWindow(WindowSystem::WindowInfo{9, 4343});
    windows->setActive(9); // another application came to the front
    // No event loop ran since setActive, so the host heard of the activation at once and ended its
    // wait.
    EXPECT_TRUE(done);

    done = false;
    windows->setActive(5);
    host.switchToPreviousApp([&done] { done = true; });
    // With our window in front and no other application coming, the wait must end by timeout. The
    // test allows kSwitchBackTimeout plus three seconds.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return done; }, int(AppDelegateIntelligenceHost::kSwitchBackTimeout.count()) + 3000));
}

} // namespace
