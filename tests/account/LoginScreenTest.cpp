#include "AccountTestSupport.h"

#include "account/LoginAndRegistrationPresenter.h"
#include "account/LoginAndRegistrationViewNew.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The screen on a presenter whose backend never answers: only what the screen itself does shows.
struct ScreenRig : AccountRig {
    std::unique_ptr<LoginAndRegistrationPresenter> presenter;
    std::unique_ptr<LoginAndRegistrationViewNew> view;
    bool exposed = false;

    ScreenRig() : AccountRig(refusingURL())
    {
        presenter = std::make_unique<LoginAndRegistrationPresenter>(*service, *tokens, accountDefaults());
        view = std::make_unique<LoginAndRegistrationViewNew>(*presenter);
        view->show();
        exposed = QTest::qWaitForWindowExposed(view.get());
    }
};

} // namespace

TEST(LoginScreenTest, ValidAddressesAreWholeMatches)
{
    struct Case {
        const char *text;
        bool valid;
    };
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
    for (const Case &c : cases)
        EXPECT_EQ(LoginAndRegistrationViewNew::isValidEmail(QString::fromUtf8(c.text)), c.valid) << c.text;
}

TEST(LoginScreenTest, EmailFieldHasTheFocusAndReturnSubmitsOnlyAValidAddress)
{
    accountDefaults().clear();
    ScreenRig rig;
    LoginAndRegistrationViewNew &view = *rig.view;
    EXPECT_EQ(view.screen(), LoginAndRegistrationViewNew::LoginScreen::emailEntry);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.emailField()->hasFocus(); }, 2000));
    EXPECT_FALSE(view.submitButton()->isEnabled());

    QTest::keyClicks(view.emailField(), QStringLiteral("me@example.o"));
    EXPECT_FALSE(view.submitButton()->isEnabled());
    QTest::keyClick(view.emailField(), Qt::Key_Return);
    EXPECT_FALSE(view.isLoading());
    EXPECT_FALSE(rig.presenter->lastLoginEmailModel());

    QTest::keyClicks(view.emailField(), QStringLiteral("rg"));
    EXPECT_TRUE(view.submitButton()->isEnabled());
    QTest::keyClick(view.emailField(), Qt::Key_Return);
    EXPECT_TRUE(view.isLoading());
    EXPECT_FALSE(view.submitButton()->isEnabled());
    ASSERT_TRUE(rig.presenter->lastLoginEmailModel());
    EXPECT_EQ(rig.presenter->lastLoginEmailModel()->email, QStringLiteral("me@example.org"));

    // A publication of the e-mail form ends the busy look and empties the fields.
    rig.presenter->updateViewState();
    EXPECT_FALSE(view.isLoading());
    EXPECT_TRUE(view.emailField()->text().isEmpty());
}

TEST(LoginScreenTest, CodeScreenTakesTheFocusAndVerifyWithoutARequestSendsNothing)
{
    accountDefaults().clear();
    ScreenRig rig;
    LoginAndRegistrationViewNew &view = *rig.view;
    rig.presenter->setLoginState(LoginState::loginProgress);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return view.screen() == LoginAndRegistrationViewNew::LoginScreen::waitingForOtp; }, 2000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.otpField()->hasFocus(); }, 2000));
    EXPECT_FALSE(view.verifyButton()->isEnabled());
    QTest::keyClicks(view.otpField(), QStringLiteral("123456"));
    EXPECT_TRUE(view.verifyButton()->isEnabled());
    QTest::keyClick(view.otpField(), Qt::Key_Return);
    EXPECT_TRUE(view.isLoading()); // no request id: nothing is sent, the screen stays busy
    QTest::qWait(50);
    EXPECT_EQ(view.screen(), LoginAndRegistrationViewNew::LoginScreen::waitingForOtp);

    view.cancelButton()->click();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return view.screen() == LoginAndRegistrationViewNew::LoginScreen::emailEntry; }, 2000));
    EXPECT_TRUE(view.otpField()->text().isEmpty());
}

TEST(LoginScreenTest, AccountScreenShowsADashWithoutDetailsAndTheAddressWithThem)
{
    accountDefaults().clear();
    ScreenRig rig;
    LoginAndRegistrationViewNew &view = *rig.view;
    rig.presenter->setLoginState(LoginState::loggedIn);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return view.screen() == LoginAndRegistrationViewNew::LoginScreen::loggedIn; }, 2000));
    EXPECT_EQ(view.accountEmailLabel()->text(), QStringLiteral("-"));
    rig.tokens->setToken(QStringLiteral("t"));
    rig.presenter->setUserDetails(
        UserDetailsResponse{QStringLiteral("shown@example.org"), std::nullopt, 1, std::nullopt});
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return view.accountEmailLabel()->text() == QStringLiteral("shown@example.org"); }, 2000));
    view.logoutButton()->click();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return view.screen() == LoginAndRegistrationViewNew::LoginScreen::emailEntry; }, 2000));
    EXPECT_EQ(rig.tokens->getToken(), std::nullopt);
}
