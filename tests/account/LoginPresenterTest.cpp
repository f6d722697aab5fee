/*
 * Drives LoginAndRegistrationPresenter against the backend emulator, a LocalHttpServer or
 * refusingURL(). PresenterRig installs alert and login hooks that record status banners, banner
 * clears and toasts into a fake toast window. Each test waits on the presenter's viewState() or on
 * the fake keyring and settings, then checks what was stored, cleared or requested. The rig's fake
 * scheduler is moved by hand past the 60 s link-wait timeouts and the retry pauses, so minutes of
 * waiting take a few seconds.
 */
#include "AccountTestSupport.h"
#include "LocalHttpServer.h"

#include "account/LoginAndRegistrationPresenter.h"
#include "core/AppConstants.h"
#include "core/alerts/ErrorAlerts.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace std::chrono_literals;

namespace {

// The key the token store writes under, used to look the token up in the fake keyring's items.
const QString kKey = QString::fromLatin1(AccountTokenStore::kSecretKey);

// The presenter on a rig, with hooks that record the banner and alerts that go to a fake toast window.
struct PresenterRig : AccountRig {
    // Held by pointer so the hooks below, which capture this, can be built before the presenter
    // exists; the logOut hook uses it only when it is called.
    std::unique_ptr<LoginAndRegistrationPresenter> presenter;
    // The service and the presenter both read this through their hooks, so flipping it mid-test
    // changes what both see at their next check.
    bool online = true;
    // A banner without a timeout is recorded with "none", so a test can tell a banner that stays
    // up from one given, for example, a 5 second timeout.
    QStringList banners; // "message|timeout"
    int bannerClears = 0;
    FakeToastPresenter toasts;

    explicit PresenterRig(const QUrl &url, std::optional<QString> token = std::nullopt,
                          UserDefaults &defaults = accountDefaults(),
                          const std::function<void(FakeSecretStore &)> &prepare = {})
        : AccountRig(url, token, defaults, prepare)
    {
        AlertHooks alerts;
        alerts.toastPresenter = [this]() -> ToastPresenter * { return &toasts; };
        alerts.logOut = [this] { presenter->onClickLogout(); };
        // The alert hooks are global, so the destructor installs an empty set and later code
        // cannot call into a destroyed rig.
        AppHelpers::installAlertHooks(std::move(alerts));
        service->setInternetAvailable([this] { return online; });
        LoginPresenterHooks hooks;
        hooks.internetAvailable = [this] { return online; };
        hooks.showStatusBanner = [this](const QString &message, std::optional<double> timeout) {
            banners.append(message + u'|' + (timeout ? QString::number(*timeout) : QStringLiteral("none")));
        };
        hooks.clearStatusBanner = [this] { ++bannerClears; };
        // Created last, once every hook it is given has been filled in.
        presenter = std::make_unique<LoginAndRegistrationPresenter>(*service, *tokens, defaults, hooks);
    }
    ~PresenterRig() { AppHelpers::installAlertHooks({}); }

    // qWaitFor keeps the event loop running while it polls, so replies and queued timers are
    // processed; it returns false if the state is not reached within ms.
    bool waitForView(LoginViewState state, int ms = 20000)
    {
        return QTest::qWaitFor([&] { return presenter->viewState() == state; }, ms);
    }
    // Gives late replies time to arrive before a test checks that nothing changed.
    void settle(int ms = 300) { QTest::qWait(ms); }
};

class LoginPresenterTest : public EmulatorAccountTest {};

} // namespace

TEST_F(LoginPresenterTest, LoginByCodeStoresTheCredentialsAndEndsLoggedIn)
{
    PresenterRig rig(emulator->backendUrl());
    ASSERT_TRUE(rig.waitForView(LoginViewState::showLoginForm));
    const QString email = QStringLiteral("presenter@example.org");
    rig.presenter->setLastLoginEmailModel(LoginEmailModel{email});
    rig.presenter->onClickLoginSubmit(email);
    ASSERT_TRUE(rig.waitForView(LoginViewState::showOtpForm));
    // The code form needs the UUID returned by the login request.
    ASSERT_TRUE(rig.presenter->requestUUID());
    EXPECT_TRUE(rig.presenter->isLoginCheckInProcess());
    ASSERT_FALSE(rig.banners.isEmpty());
    // While the code is awaited, the banner has no timeout and stays up.
    EXPECT_TRUE(rig.banners.last().endsWith(QStringLiteral("|none")));

    rig.presenter->onClickOtpSubmit(*rig.presenter->requestUUID(), QStringLiteral("123456"));
    ASSERT_TRUE(rig.waitForView(LoginViewState::showLoginDetails));
    EXPECT_EQ(rig.tokens->getToken(), token());
    // The keyring write finishes later than the in-memory token, so the fake store is polled
    // instead of read once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.secrets->items.value(kKey) == token(); }, 5000));
    EXPECT_EQ(accountDefaults().stringValue(QStringLiteral("userEmail")), email);
    ASSERT_TRUE(rig.presenter->userDetails());
    EXPECT_EQ(rig.presenter->userDetails()->email, email);
    const QByteArray stored = accountDefaults().value(QStringLiteral("userDetailsResponse")).toByteArray();
    EXPECT_TRUE(stored.contains(email.toUtf8()));
    // The saved user details must not carry the token, which is kept in the keyring.
    EXPECT_FALSE(stored.contains("token"));
    EXPECT_EQ(accountDefaults().stringValue(QStringLiteral("lastKnownLoginState")), QStringLiteral("loggedIn"));
    EXPECT_FALSE(rig.presenter->isLoginCheckInProcess());
    EXPECT_GT(rig.bannerClears, 0);
}

TEST_F(LoginPresenterTest, RefusedLoginShowsTheMessageForFiveSecondsAndKeepsTheState)
{
    LocalHttpServer server;
    // The server answers with this reply every time. It is a refusal whose body holds a message
    // for the banner.
    server.enqueue({429, R"({"uuid":"u-1","message":"Too many logins"})"});
    PresenterRig rig(server.url());
    ASSERT_TRUE(rig.waitForView(LoginViewState::showLoginForm));
    int requestsEnded = 0;
    QObject::connect(rig.presenter.get(), &LoginAndRegistrationPresenter::loginRequestEnded, [&] { ++requestsEnded; });
    rig.presenter->onClickLoginSubmit(QStringLiteral("busy@example.org"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rig.banners.isEmpty(); }, 10000));
    const QString banner = rig.banners.last();
    // The expected shape is the message, " - (", something in parentheses, then "|5", a 5 second
    // timeout as formatted by the rig's hook.
    EXPECT_TRUE(banner.startsWith(QStringLiteral("Too many logins - ("))) << banner.toStdString();
    EXPECT_TRUE(banner.endsWith(QStringLiteral(")|5"))) << banner.toStdString();
    // Settles first, so a late state change would be caught by the checks below.
    rig.settle();
    EXPECT_EQ(rig.presenter->viewState(), LoginViewState::showLoginForm);
    EXPECT_FALSE(rig.presenter->requestUUID());
    // The refusal appears only as a banner, never as a toast.
    EXPECT_TRUE(rig.toasts.shown.empty());
    // The screen leaves its busy look through its own signal, not a publication of the form.
    EXPECT_EQ(requestsEnded, 1);
}

TEST_F(LoginPresenterTest, TimedOutWaitAsksAgainButCancelEndsTheWaitForGood)
{
    PresenterRig rig(emulator->backendUrl());
    ASSERT_TRUE(rig.waitForView(LoginViewState::showLoginForm));
    const QString email = QStringLiteral("waiting@example.org");
    rig.presenter->setLastLoginEmailModel(LoginEmailModel{email});
    // Counting first makes the checks below hold whatever earlier tests left in the journal.
    const int requests = int(emulator->journal(QStringLiteral("auth_request")).size());
    rig.presenter->onClickLoginSubmit(email);
    ASSERT_TRUE(rig.waitForView(LoginViewState::showOtpForm));

    // The wait times out four times (60 s each, 1 + 2 + 3 s between): a new login request follows.
    const auto timeOutTheWait = [&] {
        // Each pass lets the pending wait reach the emulator and moves the fake clock past its 60
        // s timeout. The first three passes also step over the retry pause. After the fourth
        // timeout, no pause follows.
        for (int attempt = 0; attempt < 4; ++attempt) {
            QTest::qWait(150);
            rig.scheduler.advance(60s);
            if (attempt < 3)
                rig.passNextRetryPause();
        }
    };
    timeOutTheWait();
    // Two new auth_request entries are expected: the first login and the one sent after the wait
    // gave up.
    ASSERT_TRUE(emulator->waitForJournal(QStringLiteral("auth_request"), requests + 2));
    EXPECT_TRUE(rig.toasts.shown.empty());
    EXPECT_EQ(rig.presenter->viewState(), LoginViewState::showOtpForm);

    // Cancel: back to the form, and the abandoned wait asks for nothing more.
    rig.settle();
    rig.online = false;
    rig.presenter->resetLoginState();
    ASSERT_TRUE(rig.waitForView(LoginViewState::showLoginForm));
    // 63 s per pass covers a 60 s timeout plus the longest 3 s pause, so any wait or retry still
    // alive would fire in this loop.
    for (int attempt = 0; attempt < 4; ++attempt) {
        rig.scheduler.advance(63s);
        rig.settle(100);
    }
    EXPECT_EQ(emulator->journal(QStringLiteral("auth_request")).size(), requests + 2);
    EXPECT_EQ(rig.presenter->viewState(), LoginViewState::showLoginForm);
    EXPECT_EQ(rig.presenter->lastKnownLoginState(), LoginState::logout);
}

// The code form's Cancel deletes a token of ours that is known to be in the keyring (marked, or found
// by the first read) and asks nothing of a keyring that holds none: a locked one must not prompt for it.
TEST_F(LoginPresenterTest, CancelOnTheCodeFormDeletesOnlyATokenKnownToBeInTheKeyring)
{
    struct Case {
        const char *name;
        bool damagedStart;
        bool tokenInKeyring;
        bool marked;
        // The Cancel comes while the first read is still on its way.
        bool cancelDuringRead;
        QStringList operations;
    };
    // These are the keyring calls expected when a token is or may be there: the first read, then
    // the delete from Cancel.
    const QStringList readAndDelete{QStringLiteral("read accountToken"), QStringLiteral("delete accountToken")};
    const Case cases[] = {
        {"intact settings, never logged in", false, false, false, false, {}},
        {"a marked token, read at start", false, true, true, false, readAndDelete},
        {"a marked token, Cancel during the read", false, true, true, true, readAndDelete},
        {"damaged settings, the read finds a token", true, true, false, false, readAndDelete},
        {"damaged settings, Cancel during the read that finds a token", true, true, false, true, readAndDelete},
        {"damaged settings, the keyring holds nothing", true, false, false, false, {"read accountToken"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<DamagedSettings> damaged;
        // damaged is declared before the rig, so it is destroyed after it.
        UserDefaults &defaults = freshSettings(c.damagedStart, damaged);
        ASSERT_EQ(defaults.startedFromDamagedFile(), c.damagedStart);
        // The prepare callback fills the fake keyring before the token store reads it. In the
        // cancelDuringRead cases it also holds reads back, so the Cancel arrives while the first
        // read is pending.
        PresenterRig rig(refusingURL(),
                         c.marked ? std::optional<QString>(QStringLiteral("stored-token")) : std::nullopt, defaults,
                         [&](FakeSecretStore &secrets) {
                             if (c.tokenInKeyring)
                                 secrets.items.insert(kKey, QStringLiteral("stored-token"));
                             secrets.holdReads = c.cancelDuringRead;
                         });
        rig.online = false;
        // Without held reads, the test waits until the first read has finished, so the Cancel
        // comes after it.
        if (!c.cancelDuringRead) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return rig.tokens->isLoaded(); }, 5000));
        }

        rig.presenter->resetLoginState();
        // Releasing only after resetLoginState() is what places the Cancel inside the read in the
        // held cases.
        rig.secrets->releaseReads();
        // The keyring takes one call at a time: once a login that follows has been written, everything
        // the Cancel asked of it has run.
        rig.tokens->setToken(QStringLiteral("next-login"));
        // Example: a damaged start with an empty keyring expects "read accountToken" then "write
        // accountToken", with no delete.
        const QStringList expected = c.operations + QStringList{QStringLiteral("write accountToken")};
        EXPECT_TRUE(QTest::qWaitFor([&] { return rig.secrets->operations == expected; }, 5000))
            << rig.secrets->operations.join(u", ").toStdString();
        EXPECT_EQ(rig.presenter->lastKnownLoginState(), LoginState::logout);
        EXPECT_EQ(rig.secrets->items.value(kKey), QStringLiteral("next-login"));
    }
}

TEST_F(LoginPresenterTest, LogoutWithoutNetworkClearsEverything)
{
    accountDefaults().setValue(QStringLiteral("lastKnownLoginState"), QStringLiteral("loggedIn"));
    accountDefaults().setValue(QStringLiteral("userEmail"), QStringLiteral("kept@example.org"));
    // The stored details include a token; offline, the presenter shows these stored details
    // unchanged.
    accountDefaults().setValue(QStringLiteral("userDetailsResponse"),
                               QByteArray(R"({"email":"kept@example.org","requests":3,"token":"old-token"})"));
    PresenterRig rig(refusingURL(), QStringLiteral("stored-token"));
    rig.online = false;
    // Offline, the stored state holds.
    ASSERT_TRUE(rig.waitForView(LoginViewState::showLoginDetails));
    rig.settle();
    EXPECT_EQ(rig.presenter->viewState(), LoginViewState::showLoginDetails);
    ASSERT_TRUE(rig.presenter->userDetails());
    EXPECT_EQ(rig.presenter->userDetails()->token, QStringLiteral("old-token"));

    rig.presenter->onClickLogout();
    ASSERT_TRUE(rig.waitForView(LoginViewState::showLoginForm));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rig.secrets->items.contains(kKey); }, 5000));
    EXPECT_EQ(rig.tokens->getToken(), std::nullopt);
    EXPECT_FALSE(accountDefaults().contains(QStringLiteral("userEmail")));
    // Logout writes JSON null for the details instead of removing the key, while userEmail is
    // removed.
    EXPECT_EQ(accountDefaults().value(QStringLiteral("userDetailsResponse")).toByteArray(), QByteArray("null"));
}

TEST_F(LoginPresenterTest, LogOutOnAnUnauthorizedCardLogsOut)
{
    PresenterRig rig(emulator->backendUrl(), token());
    accountDefaults().setValue(QStringLiteral("userEmail"), QStringLiteral("card@example.org"));
    ASSERT_TRUE(rig.waitForView(LoginViewState::showLoginDetails));
    // An Unauthorized error with status 401 is routed through the installed hooks to the fake
    // toast window.
    AppHelpers::showErrorDialog(
        AlertError::from(ODLStringError{QStringLiteral("Unauthorized"), QStringLiteral("Unauthorized")}), 401, true,
        false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rig.toasts.shown.empty(); }, 5000));
    const ODLToastRequest card = rig.toasts.shown.back();
    EXPECT_EQ(card.tapActionText, AppConstants::localizedLogOut());
    ASSERT_TRUE(card.tapAction);
    // Tapping the card must end in the same state as a logout: login form shown, token gone from
    // the keyring, email removed.
    card.tapAction();
    ASSERT_TRUE(rig.waitForView(LoginViewState::showLoginForm));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rig.secrets->items.contains(kKey); }, 5000));
    EXPECT_FALSE(accountDefaults().contains(QStringLiteral("userEmail")));
}

TEST_F(LoginPresenterTest, StartWithoutTokenButLoggedInLastTimeLogsOutAndRefreshesOnce)
{
    accountDefaults().setValue(QStringLiteral("lastKnownLoginState"), QStringLiteral("loggedIn"));
    // Created before the rig so the log lines from startup are captured.
    LogTail log;
    PresenterRig rig(emulator->backendUrl());
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.presenter->lastKnownLoginState() == LoginState::logout; }, 20000));
    EXPECT_TRUE(rig.waitForView(LoginViewState::showLoginForm));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return log.contains(
                QStringLiteral("caller: LoginAndRegistrationPresenter.loginState{} - ignoreDebounceTime: true"));
        },
        10000));
    rig.settle();
    // After settling, the forced refresh has still been logged exactly once.
    EXPECT_EQ(log.count(QStringLiteral("caller: LoginAndRegistrationPresenter.loginState{} - ignoreDebounceTime")), 1);
}

// A refresh already on its way when the user logs out must not bring the old token back: its reply
// belongs to the account that was logged out and is dropped.
TEST_F(LoginPresenterTest, ARefreshOnItsWayAtLogoutDoesNotLogBackIn)
{
    PresenterRig rig(emulator->backendUrl(), token());
    ASSERT_TRUE(rig.waitForView(LoginViewState::showLoginDetails));
    const int before = int(emulator->journal(QStringLiteral("user_info")).size());
    // This fault makes the backend hold user_info replies for 2 seconds, so a refresh is still on
    // its way when logout happens.
    QJsonObject hang{{QStringLiteral("kind"), QStringLiteral("hang")},
                     {QStringLiteral("seconds"), 2},
                     {QStringLiteral("endpoints"), QJsonArray{QStringLiteral("user_info")}}};
    ASSERT_FALSE(
        emulator
            ->control(QStringLiteral("fault"), QJsonObject{{QStringLiteral("server"), QStringLiteral("backend")},
                                                           {QStringLiteral("fault"), hang}})
            .isEmpty());
    LogTail log;
    rig.presenter->onViewLoad(); // "Refresh"
    // The log line shows the refresh request has been sent and is now held by the fault.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return log.contains(QStringLiteral("refreshUserInfo() - request.allHTTPHeaderFields")); }, 5000));
    rig.presenter->onClickLogout();
    // The held-back reply (and the logout's own refresh) have arrived once the backend journaled both.
    const bool arrived = emulator->waitForJournal(QStringLiteral("user_info"), before + 2, 10000);
    // The fault is cleared before asserting, so a failed wait does not leave the emulator hanging
    // for later tests.
    emulator->setFault(QStringLiteral("backend"), QString());
    ASSERT_TRUE(arrived);
    // Gives the held reply time to be handled, so the checks below see whether it changed
    // anything.
    rig.settle(500);
    EXPECT_EQ(rig.presenter->viewState(), LoginViewState::showLoginForm);
    EXPECT_EQ(rig.presenter->loginState(), LoginState::logout);
    EXPECT_EQ(rig.tokens->getToken(), std::nullopt);
    EXPECT_FALSE(rig.secrets->items.contains(kKey));
    EXPECT_FALSE(rig.presenter->userDetails());
    EXPECT_EQ(accountDefaults().stringValue(QStringLiteral("lastKnownLoginState")), QStringLiteral("logout"));
}
