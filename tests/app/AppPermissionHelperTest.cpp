/*
 * Tests AppPermissionHelper's permission answers and grant-watching flows without using the real
 * system. SetUp installs probes that report the fixture's flags and hooks that append a name to
 * journal. Each test sets flags, calls the helper, then checks the returned value, the log lines
 * captured through ShellTest and the exact order of hook calls. TearDown installs empty probe and
 * hook sets so no lambda capturing a destroyed fixture carries into the next test. Asynchronous
 * paths are awaited with QTest::qWaitFor on either the polling flag or a journal entry.
 */
#include "app/AppPermissionHelper.h"

#include "ShellTestSupport.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

class AppPermissionHelperTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Probes come in order: XTest extension, XInput extension, microphone authorization,
        // monitor source. Each lambda reads its fixture field at call time, so changing a field
        // mid-test changes the helper's next answer.
        AppPermissionHelper::installProbes(AppPermissionHelper::Probes{
            [this] { return xtest; },
            [this] { return xinput; },
            [this] { return microphone; },
            [this] { return monitor; },
        });
        // The event-tap hook records whether the call was user-triggered, and the mic-request hook
        // returns hasDelegate to the helper as its answer.
        AppPermissionHelper::installHooks(AppPermissionHelper::Hooks{
            [this](bool userTriggered) {
                journal.append(userTriggered ? QStringLiteral("registerEventTap(user)")
                                             : QStringLiteral("registerEventTap"));
            },
            [this] { journal.append(QStringLiteral("checkUsability")); },
            [this] { journal.append(QStringLiteral("bridge")); },
            [this] {
                journal.append(QStringLiteral("didRequestMicPermissions"));
                return hasDelegate;
            },
        });
    }
    void TearDown() override
    {
        AppPermissionHelper::installProbes({});
        AppPermissionHelper::installHooks({});
    }

    // The defaults describe a fully granted system; each test turns off only what it exercises.
    bool xtest = true;
    bool xinput = true;
    MicrophoneAuthorization microphone = MicrophoneAuthorization::authorized;
    bool monitor = true;
    bool hasDelegate = true;
    QStringList journal;
};

TEST_F(AppPermissionHelperTest, AccessibilityNeedsBothInputExtensions)
{
    // Each case is (XTest present, XInput present, expected): accessibility counts as enabled only
    // when both are present, so {true, false} gives false.
    const std::tuple<bool, bool, bool> cases[] = {
        {true, true, true}, {true, false, false}, {false, true, false}, {false, false, false}};
    for (const auto &[withXTest, withXInput, expected] : cases) {
        xtest = withXTest;
        xinput = withXInput;
        // The log size is taken before the call so only lines written by this iteration are
        // inspected.
        const qsizetype before = ShellTest::logMessages().size();
        EXPECT_EQ(AppPermissionHelper::isAccesibiltyEnabled(false), expected);
        EXPECT_EQ(AppPermissionHelper::isAccessibilityCurrentlyGranted(), expected);
        const QString answer = expected ? QStringLiteral("true") : QStringLiteral("false");
        // The log line repeats the answer as both axTrusted and result, while postEventsGranted is
        // false in every case.
        EXPECT_TRUE(ShellTest::logMessagesSince(before).contains(
            QStringLiteral("isAccesibiltyEnabled() - axTrusted: ") + answer +
            QStringLiteral(", postEventsGranted: false, result: ") + answer));
    }
    // Passing false to isAccesibiltyEnabled must not prompt, so no registration is recorded even
    // when access is missing.
    EXPECT_TRUE(journal.isEmpty()); // no prompt asked, nothing registered
}

TEST_F(AppPermissionHelperTest, MicrophoneAnswersFollowTheSoundServer)
{
    // Each status must produce exactly one log line naming it, and only authorized gives true.
    const std::tuple<MicrophoneAuthorization, bool, const char *> cases[] = {
        {MicrophoneAuthorization::notDetermined, false, "micPermissions() - .notDetermined"},
        {MicrophoneAuthorization::restricted, false, "micPermissions() - .restricted"},
        {MicrophoneAuthorization::denied, false, "micPermissions() - .denied"},
        {MicrophoneAuthorization::authorized, true, "micPermissions() - .authorized"},
    };
    for (const auto &[status, expected, line] : cases) {
        microphone = status;
        const qsizetype before = ShellTest::logMessages().size();
        EXPECT_EQ(AppPermissionHelper::micPermissions(), expected);
        EXPECT_EQ(ShellTest::logMessagesSince(before), QStringList{QString::fromLatin1(line)});
    }
}

TEST_F(AppPermissionHelperTest, ScreenCaptureNeedsAMonitorSource)
{
    // The screen capture answer follows the monitor-source probe directly.
    monitor = false;
    EXPECT_FALSE(AppPermissionHelper::screenCapturePermissions());
    monitor = true;
    EXPECT_TRUE(AppPermissionHelper::screenCapturePermissions());
}

TEST_F(AppPermissionHelperTest, APromptWatchesForTheGrant)
{
    xinput = false;
    // A user-triggered check with XInput missing fails, records one user registration and starts
    // polling for the grant.
    EXPECT_FALSE(AppPermissionHelper::isAccesibiltyEnabled(true));
    EXPECT_EQ(journal, QStringList{QStringLiteral("registerEventTap(user)")});
    EXPECT_TRUE(AppPermissionHelper::isPollingForAccessibilityGrant());

    // A second prompt replaces the chain; the grant is seen within one interval.
    AppPermissionHelper::isAccesibiltyEnabled(true);
    // Waiting before granting shows polling keeps going until the probe changes; the restarted
    // chain must still end within the 2000 ms wait.
    QTest::qWait(50);
    xinput = true;
    const qsizetype before = ShellTest::logMessages().size();
    ASSERT_TRUE(QTest::qWaitFor([] { return !AppPermissionHelper::isPollingForAccessibilityGrant(); }, 2000));
    // After the two prompt registrations, the grant produces checkUsability and then a
    // registration that is not user-triggered, only once, so the replaced chain never completes a
    // second time.
    EXPECT_EQ(journal, (QStringList{QStringLiteral("registerEventTap(user)"), QStringLiteral("registerEventTap(user)"),
                                    QStringLiteral("checkUsability"), QStringLiteral("registerEventTap")}));
    EXPECT_TRUE(ShellTest::logMessagesSince(before).contains(
        QStringLiteral(u"Accessibility granted \u2013 Refreshing UI and registering event tap.")));
}

TEST_F(AppPermissionHelperTest, PollingEndsQuietlyAtTheDeadline)
{
    xinput = false;
    // A 0.2 s deadline with a 0.05 s interval: with XInput never granted, polling must stop on its
    // own and call no hook.
    AppPermissionHelper::pollForAccessibilityGrant(0.2, 0.05);
    ASSERT_TRUE(QTest::qWaitFor([] { return !AppPermissionHelper::isPollingForAccessibilityGrant(); }, 2000));
    EXPECT_TRUE(journal.isEmpty());
}

TEST_F(AppPermissionHelperTest, RefusedMicrophoneRequestRefreshesOnceAndRunsNothing)
{
    xtest = false; // no event tap registration in verifyUsability()
    AppPermissionHelper::requestMicPermissions(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return journal.contains(QStringLiteral("checkUsability")); }, 2000));
    // The short extra wait lets any late hook show up, so the exact comparison below also proves
    // nothing ran after checkUsability.
    QTest::qWait(20);
    // A refused request asks didRequestMicPermissions first, then bridges and refreshes once.
    EXPECT_EQ(journal, (QStringList{QStringLiteral("didRequestMicPermissions"), QStringLiteral("bridge"),
                                    QStringLiteral("checkUsability")}));
    EXPECT_TRUE(ShellTest::logMessages().contains(
        QStringLiteral("privacyWipeMicrophone() - result: no privacy database on Linux")));
}

TEST_F(AppPermissionHelperTest, GrantedMicrophoneVerifiesUsability)
{
    // A granted request skips didRequestMicPermissions and goes straight to the bridge, the
    // event-tap registration and the usability check.
    AppPermissionHelper::requestMicPermissions(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return journal.contains(QStringLiteral("checkUsability")); }, 2000));
    EXPECT_EQ(journal, (QStringList{QStringLiteral("bridge"), QStringLiteral("registerEventTap"),
                                    QStringLiteral("checkUsability")}));
}

} // namespace
