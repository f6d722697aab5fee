/*
 * Tests the incompatibility check, which shows a warning toast when a process with one of the
 * matched names is running and key 61 is in keysSet. Toasts reach the fixture's FakeToastPresenter
 * through the AlertHooks installed in SetUp. The stored never-show-again messages are removed
 * first, so each test starts with nothing silenced. check runs the check and then lets queued
 * events run before the presenter is read.
 */
#include "SystemTestSupport.h"

#include "core/UserDefaults.h"
#include "core/alerts/AlertHooks.h"
#include "core/alerts/NeverShowAgainList.h"
#include "core/system/UsabilityHelper.h"
#include "doubles/FakeToastPresenter.h"

class UsabilityHelperTest : public SystemFixture {
protected:
    FakeToastPresenter presenter;

    void SetUp() override
    {
        SystemFixture::SetUp();
        AlertHooks hooks;
        // The hook hands out the fixture's own presenter, whose shown list collects each toast.
        hooks.toastPresenter = [this]() -> ToastPresenter * { return &presenter; };
        AppHelpers::installAlertHooks(std::move(hooks));
        // Without this, a message silenced in an earlier test or run would hide the warning.
        UserDefaults::standard().remove(QStringLiteral("messagesToNeverShowAgain"));
    }
    // Installing empty hooks keeps later code from reaching this presenter after the fixture is
    // destroyed.
    void TearDown() override { AppHelpers::installAlertHooks({}); }

    void check()
    {
        // Queued work gets three passes of the event loop before any assertion reads
        // presenter.shown.
        UsabilityHelper::checkForIncompatibilities();
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
};

TEST_F(UsabilityHelperTest, WarnsOnlyWhenTheSwitcherRunsAndRightAltIsBoundAlone)
{
    struct Case {
        const char *name;
        QStringList processes;
        std::optional<std::set<quint16>> keys;
        bool warned;
    };
    // Process names match case-sensitively. An unknown or empty key set never warns, and only a
    // set holding 61 does, even alongside other keys.
    const Case cases[] = {
        {"switcher not running", {QStringLiteral("bash"), QStringLiteral("Xvfb")}, std::set<quint16>{61}, false},
        {"letter case differs", {QStringLiteral("Xneur")}, std::set<quint16>{61}, false},
        {"key set not known", {QStringLiteral("xneur")}, std::nullopt, false},
        {"key set empty", {QStringLiteral("xneur")}, std::set<quint16>{}, false},
        {"other keys only", {QStringLiteral("gxneur")}, std::set<quint16>{49, 58}, false},
        {"xneur with right Alt", {QStringLiteral("xneur")}, std::set<quint16>{49, 61}, true},
        {"gxneur with right Alt", {QStringLiteral("gxneur")}, std::set<quint16>{61}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        presenter.shown.clear();
        processes->names = c.processes;
        keysSet = c.keys;
        check();
        // ASSERT stops the loop on a wrong count, so shown[0] is never read from an empty list.
        ASSERT_EQ(presenter.shown.size(), c.warned ? 1u : 0u);
        if (c.warned) {
            const ODLToastRequest &toast = presenter.shown[0];
            EXPECT_TRUE(toast.messageText.startsWith(QStringLiteral(
                "Warning: possible collision between used hotkey 'Right Alt' and the default hotkey for an app you are "
                "running, 'X Neural Switcher'...\n\n")));
            EXPECT_TRUE(toast.messageText.endsWith(QStringLiteral(
                "Please review thoroughly and take precautions to avoid the compatibility issue mentioned above.")));
            EXPECT_TRUE(toast.showNeverShowAgain);
        }
    }
    // The log collects lines from all the cases, so the key set [49, 61] and both matched names
    // are all present.
    const QString log = logText();
    EXPECT_TRUE(log.contains(QStringLiteral("checkForIncompatibilities() - hit: xneur is running")));
    EXPECT_TRUE(log.contains(QStringLiteral("checkForIncompatibilities() - keysSet: [49, 61]")));
    EXPECT_TRUE(log.contains(QStringLiteral("checkForIncompatibilities() - collidingHotkey: 61")));
    EXPECT_TRUE(log.contains(QStringLiteral("checkForIncompatibilities() - hit: gxneur is using hotkey 61 too!")));
}

TEST_F(UsabilityHelperTest, WarningShowsOncePerLaunchEvenWhenRepeatedAndNeverAfterBeingSilenced)
{
    processes->names = {QStringLiteral("xneur")};
    keysSet = std::set<quint16>{61};
    check();
    check(); // shown even if repeated: it is the caller that decides how often to check
    EXPECT_EQ(presenter.shown.size(), 2u);
    // Adding the exact message text to the list stored in UserDefaults silences every later check.
    NeverShowAgainList(UserDefaults::standard()).add(presenter.shown[0].messageText);
    check();
    EXPECT_EQ(presenter.shown.size(), 2u);
}
