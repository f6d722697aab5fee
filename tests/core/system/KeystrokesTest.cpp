/*
 * Tests how the app returns the user to another application's window, using the fake window
 * system. The remembered window is the last foreign window active before this app came to the
 * front. Without a usable remembered window, the front-most ordinary window of another process is
 * used. windows->activated records each window raised.
 */
#include "SystemTestSupport.h"

#include "core/system/Keystrokes.h"

class KeystrokesTest : public SystemFixture {};

TEST_F(KeystrokesTest, SwitchBackGoesToTheLastOtherApplicationWindow)
{
    windows->addWindow(window(1, ownPid() + 1)); // the editor the user was in
    windows->addWindow(window(2, ownPid() + 2)); // another application, used before
    windows->addWindow(window(3, ownPid()));     // ours
    // Activation order is 2, 1, 3, so 1 is the last foreign window active before ours and becomes
    // the remembered one.
    windows->setActive(2);
    windows->setActive(1);
    windows->setActive(3); // the user came to us
    EXPECT_EQ(AppHelpers::rememberedWindow(), std::optional<WindowSystem::WindowId>(1));
    EXPECT_TRUE(AppHelpers::postCommandTabKeystroke());
    EXPECT_EQ(windows->activated, std::vector<WindowSystem::WindowId>{1});
}

TEST_F(KeystrokesTest, WithoutARememberedWindowTheFrontMostOtherOneIsUsed)
{
    windows->addWindow(window(1, ownPid() + 1));
    windows->addWindow(window(2, ownPid() + 2, QRect(0, 0, 10, 10), /*ordinary=*/false)); // a dock
    windows->addWindow(window(3, ownPid()));
    // SetUp forgot any remembered window. Window 2 is not ordinary and window 3 is ours, so the
    // fallback raises 1.
    EXPECT_TRUE(AppHelpers::postCommandTabKeystroke());
    EXPECT_EQ(windows->activated, std::vector<WindowSystem::WindowId>{1});

    // A remembered window that has closed since is passed over.
    AppHelpers::forgetRememberedWindow();
    // Window 1 is remembered and then removed. Only 3 and 2 remain front to back, and both are
    // excluded, so nothing is raised and the reason is logged.
    windows->setActive(1);
    windows->windows.remove(1);
    windows->frontToBack = {3, 2};
    windows->activated.clear();
    EXPECT_TRUE(AppHelpers::postCommandTabKeystroke()) << "always true, also with nowhere to go";
    EXPECT_TRUE(windows->activated.empty());
    EXPECT_TRUE(logText().contains(
        QStringLiteral("postCommandTabKeystroke() - no window of another application to return to")));
}
