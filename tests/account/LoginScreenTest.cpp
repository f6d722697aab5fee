/*
 * Drives the login screen widget through its presenter with Qt Test key clicks and waits. Each
 * test checks which screen shows, which button is enabled, where the focus is, the busy state and
 * what the presenter records. ScreenRig builds the account rig, the presenter and the view in that
 * order, counts every viewStateChanged publication, and shows the view before any test touches it.
 * Tests move the presenter between login states directly and then poll with qWaitFor until the
 * view follows. The failed-request test settles the rig first, so that any later publication would
 * reveal that a request changed the state.
 */
#include "AccountTestSupport.h"
#include "LocalHttpServer.h"

#include "account/LoginAndRegistrationPresenter.h"
#include "account/LoginAndRegistrationViewNew.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The screen on a presenter whose backend never answers: only what the screen itself does shows.
struct ScreenRig : AccountRig {
    // Declared before the view, so the presenter is destroyed after it; the view is built on a
    // reference to this presenter.
    std::unique_ptr<LoginAndRegistrationPresenter> presenter;
    std::unique_ptr<LoginAndRegistrationViewNew> view;
    // Recorded rather than asserted, because gtest's ASSERT macros cannot be used inside a
    // constructor.
    bool exposed = false;

    // Read by the internet-availability callback on every check, so a test can switch the service
    // offline and back without replacing the callback.
    bool online = true;
    // Counts viewStateChanged emissions since construction; tests compare it before and after an
    // action to see whether that action published.
    int publications = 0;
    // True only when a settled rig saw three publications within five seconds; it stays false when
    // the rig is not settled.
    bool settledInTime = false;

    // `settled`: the presenter's start (a refresh while offline, and the states it publishes) is over
    // before the screen is used, so that only the screen's own requests publish.
    explicit ScreenRig(const QUrl &url = refusingURL(), bool settled = false) : AccountRig(url)
    {
        // A settled rig starts offline, so the presenter's start-up refresh ends on the offline
        // path.
        online = !settled;
        service->setInternetAvailable([this] { return online; });
        presenter = std::make_unique<LoginAndRegistrationPresenter>(*service, *tokens, accountDefaults());
        QObject::connect(presenter.get(), &LoginAndRegistrationPresenter::viewStateChanged, [this] { ++publications; });
        view = std::make_unique<LoginAndRegistrationViewNew>(*presenter);
        view->show();
        exposed = QTest::qWaitForWindowExposed(view.get());
        if (settled) {
            // The start state, the refresh's end and the state it derives: three publications.
            settledInTime = QTest::qWaitFor([this] { return publications >= 3; }, 5000);
            // The rig goes back online only after settling, so the screen's own requests take the
            // network path.
            online = true;
        }
    }
};

} // namespace

// Validation matches the whole string. Surrounding spaces, a second line or trailing text after an
// otherwise valid address all fail. The last domain part must be at least two ASCII letters in
// either case: "o" and "d1" fail, while "DE" passes.
TEST(LoginScreenTest, ValidAddressesAreWholeMatches)
{
    struct Case {
        const char *text;
        bool valid;
    };
    // Consecutive dots inside the domain are accepted, but a domain that starts with a dot is not;
    // non-ASCII letters fail in both the local part and the top-level part.
    const Case cases[] = {
        {"me@example.org", true},
        {"first.last+tag@mail.example.co", true},
        {"a_b%c-d@x-y.io", true},
        {"me@example.o", false},
        {"me.example.org", false},
        {"me @example.org", false},
        {" me@example.org", false},
        {"me@example.org ", false},
        {"me@example.org\nx@y.zz", false},
        {"", false},
        {"a@b..dd", true},
        {"a@.dd", false},
        {"a@b.d1", false},
        {"a@b.dd.e", false},
        {"a@b@c.dd", false},
        {"@b.dd", false},
        {"a@b.DE", true},
        {"\u00e4@b.dd", false},
        {"a@b.\u00e4\u00e4", false},
    };
    // Each case streams its text into the failure message, so a failing case names itself.
    for (const Case &c : cases)
        EXPECT_EQ(LoginAndRegistrationViewNew::isValidEmail(QString::fromUtf8(c.text)), c.valid) << c.text;
}

// Return on the email field submits only a valid address. A submit records the presenter's last
// login email model and sets the busy state.
TEST(LoginScreenTest, EmailFieldHasTheFocusAndReturnSubmitsOnlyAValidAddress)
{
    // Cleared before the rig is built, so values stored by an earlier test do not carry into this
    // one.
    accountDefaults().clear();
    ScreenRig rig;
    LoginAndRegistrationViewNew &view = *rig.view;
    EXPECT_EQ(view.screen(), LoginAndRegistrationViewNew::LoginScreen::emailEntry);
    // Focus arrives only after the window shows, so it is polled rather than checked at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.emailField()->hasFocus(); }, 2000));
    EXPECT_FALSE(view.submitButton()->isEnabled());

    // This text is one letter short of a valid top-level part, so the button stays disabled and
    // Return is ignored.
    QTest::keyClicks(view.emailField(), QStringLiteral("me@example.o"));
    EXPECT_FALSE(view.submitButton()->isEnabled());
    QTest::keyClick(view.emailField(), Qt::Key_Return);
    EXPECT_FALSE(view.isLoading());
    // No model is recorded, which shows the rejected Return never reached the presenter.
    EXPECT_FALSE(rig.presenter->lastLoginEmailModel());

    QTest::keyClicks(view.emailField(), QStringLiteral("rg"));
    EXPECT_TRUE(view.submitButton()->isEnabled());
    QTest::keyClick(view.emailField(), Qt::Key_Return);
    EXPECT_TRUE(view.isLoading());
    // Loading also disables the submit button.
    EXPECT_FALSE(view.submitButton()->isEnabled());
    ASSERT_TRUE(rig.presenter->lastLoginEmailModel());
    EXPECT_EQ(rig.presenter->lastLoginEmailModel()->email, QStringLiteral("me@example.org"));

    // A publication of the e-mail form ends the busy look and empties the fields.
    rig.presenter->updateViewState();
    EXPECT_FALSE(view.isLoading());
    EXPECT_TRUE(view.emailField()->text().isEmpty());
}

// In the loginProgress state the view switches to code entry. Because no login request was made,
// verifying sends nothing and the screen stays busy until Cancel returns it to e-mail entry.
TEST(LoginScreenTest, CodeScreenTakesTheFocusAndVerifyWithoutARequestSendsNothing)
{
    accountDefaults().clear();
    ScreenRig rig;
    LoginAndRegistrationViewNew &view = *rig.view;
    rig.presenter->setLoginState(LoginState::loginProgress);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return view.screen() == LoginAndRegistrationViewNew::LoginScreen::waitingForOtp; }, 2000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.otpField()->hasFocus(); }, 2000));
    // Verify stays disabled until a code is typed.
    EXPECT_FALSE(view.verifyButton()->isEnabled());
    QTest::keyClicks(view.otpField(), QStringLiteral("123456"));
    EXPECT_TRUE(view.verifyButton()->isEnabled());
    QTest::keyClick(view.otpField(), Qt::Key_Return);
    EXPECT_TRUE(view.isLoading()); // no request id: nothing is sent, the screen stays busy
    // A short wait gives any queued state change time to arrive; the screen must still be the code
    // screen afterwards.
    QTest::qWait(50);
    EXPECT_EQ(view.screen(), LoginAndRegistrationViewNew::LoginScreen::waitingForOtp);

    view.cancelButton()->click();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return view.screen() == LoginAndRegistrationViewNew::LoginScreen::emailEntry; }, 2000));
    // Cancelling also clears the typed code.
    EXPECT_TRUE(view.otpField()->text().isEmpty());
}

// The logged-in screen shows a dash until user details arrive. Logout clears the stored token and
// returns to e-mail entry.
TEST(LoginScreenTest, AccountScreenShowsADashWithoutDetailsAndTheAddressWithThem)
{
    accountDefaults().clear();
    ScreenRig rig;
    LoginAndRegistrationViewNew &view = *rig.view;
    rig.presenter->setLoginState(LoginState::loggedIn);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return view.screen() == LoginAndRegistrationViewNew::LoginScreen::loggedIn; }, 2000));
    EXPECT_EQ(view.accountEmailLabel()->text(), QStringLiteral("-"));
    // The token is set before the details are handed over; the label is then polled until it shows
    // the address.
    rig.tokens->setToken(QStringLiteral("t"));
    rig.presenter->setUserDetails(
        UserDetailsResponse{QStringLiteral("shown@example.org"), std::nullopt, 1, std::nullopt});
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return view.accountEmailLabel()->text() == QStringLiteral("shown@example.org"); }, 2000));
    view.logoutButton()->click();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return view.screen() == LoginAndRegistrationViewNew::LoginScreen::emailEntry; }, 2000));
    // Logout removes the stored token.
    EXPECT_EQ(rig.tokens->getToken(), std::nullopt);
}

// A login request that fails (no server, too many requests, a server error) ends the busy look and
// leaves the address the user typed in its field.
TEST(LoginScreenTest, AFailedLoginRequestKeepsTheTypedAddress)
{
    struct Case {
        const char *name;
        std::optional<LocalHttpServer::Reply> reply; // none: nothing listens
    };
    const Case cases[] = {
        {"offline", std::nullopt},
        {"too many requests", LocalHttpServer::Reply{429, R"({"uuid":"u-1","message":"Too many logins"})"}},
        {"server error", LocalHttpServer::Reply{500, R"({"error":"InternalServerError","message":"Oops"})"}},
    };
    // Each case builds its own server and rig, so queued replies and retries from one case cannot
    // reach the next.
    for (const Case &c : cases) {
        accountDefaults().clear();
        LocalHttpServer server;
        if (c.reply)
            server.enqueue(*c.reply);
        // With no reply queued, the rig points at the refusing URL, so the connection fails
        // instead of reaching the idle local server.
        ScreenRig rig(c.reply ? server.url() : refusingURL(), true);
        ASSERT_TRUE(rig.settledInTime) << c.name;
        // Exactly three start-up publications form the baseline that the final check compares
        // against.
        ASSERT_EQ(rig.publications, 3) << c.name;
        LoginAndRegistrationViewNew &view = *rig.view;
        const QString email = QStringLiteral("typed@example.org");
        QTest::keyClicks(view.emailField(), email);
        QTest::keyClick(view.emailField(), Qt::Key_Return);
        ASSERT_TRUE(view.isLoading()) << c.name;
        // A refused connection is tried again after 1, 2 and 3 seconds of the test's clock.
        const bool ended = QTest::qWaitFor(
            [&] {
                // Retry pauses are passed only for the refused connection; the 429 and 500 cases
                // are expected to end without the clock being advanced.
                if (view.isLoading() && !c.reply)
                    rig.passNextRetryPause();
                return !view.isLoading();
            },
            30000);
        ASSERT_TRUE(ended) << c.name;
        EXPECT_EQ(view.screen(), LoginAndRegistrationViewNew::LoginScreen::emailEntry) << c.name;
        EXPECT_EQ(view.emailField()->text(), email) << c.name;
        EXPECT_TRUE(view.submitButton()->isEnabled()) << c.name;
        // The count is still three: a failed request publishes nothing, so no publication empties
        // the typed address.
        EXPECT_EQ(rig.publications, 3) << c.name;
    }
}
