#pragma once

#include "account/AccountRequestSender.h"
#include "account/LoginEmailModel.h"
#include "account/LoginPresenterHooks.h"
#include "account/LoginViewState.h"
#include "account/UserDetailsResponse.h"
#include "core/LogLevel.h"
#include "core/LoginState.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class AccountTokenStore;
class LoginResourceService;
class UserDefaults;
struct LoginConfirmResponse;

// The account's login state and the e-mail login: asks for a login, waits for the e-mailed link
// or takes the code, stores the credentials, logs out, and follows the user details that the
// user-information refresh hands it. Every state change happens on the GUI thread, queued: reading
// loginState() right after setLoginState() still gives the old state.
class LoginAndRegistrationPresenter : public QObject {
    Q_OBJECT

public:
    static constexpr auto kLastKnownLoginStateKey = "lastKnownLoginState";
    static constexpr auto kUserDetailsKey = "userDetailsResponse";
    static constexpr auto kUserEmailKey = "userEmail";
    static constexpr double kFailedLoginBannerSeconds = 5.0;

    // The application's presenter on the shared service and token store; made on first use.
    static LoginAndRegistrationPresenter &shared();
    static bool sharedExists();

    LoginAndRegistrationPresenter(LoginResourceService &service, AccountTokenStore &tokens, UserDefaults &defaults,
                                  LoginPresenterHooks hooks = {}, QObject *parent = nullptr);
    ~LoginAndRegistrationPresenter() override;

    void setHooks(LoginPresenterHooks hooks) { m_hooks = std::move(hooks); }

    LoginState loginState() const { return m_loginState; }
    // The setter rule: applied later; offline and without a user logout, the last known state wins.
    void setLoginState(LoginState state);
    LoginState lastKnownLoginState() const;
    LoginViewState viewState() const { return m_viewState; }

    std::optional<LoginEmailModel> lastLoginEmailModel() const { return m_lastLoginEmailModel; }
    void setLastLoginEmailModel(std::optional<LoginEmailModel> model) { m_lastLoginEmailModel = std::move(model); }

    std::optional<UserDetailsResponse> userDetails() const { return m_userDetails; }
    // Stores the details (never their token) and derives the state again.
    void setUserDetails(std::optional<UserDetailsResponse> details);

    std::optional<QString> requestUUID() const { return m_requestUUID; }
    bool isLoginCheckInProcess() const { return m_isLoginCheckInProcess; }

    void onViewLoad();
    void onClickLoginSubmit(const QString &email);
    void startLoginVerifyPooling(const QString &uuid, const QString &message);
    void onClickOtpSubmit(const QString &uuid, const QString &code);
    void completeLogin(const LoginConfirmResponse &response);
    // "Cancel" while waiting: back to the e-mail form; the wait for the link ends.
    void resetLoginState();
    // "Logout" (also the "Log Out" of an "Unauthorized" alert): applied also without network.
    void onClickLogout();
    void checkAndUpdateUserState();
    void updateLoginStateFromToken();
    // Publishes the view state of the current login state (also when unchanged).
    void updateViewState();

signals:
    // Every publication of the view state.
    void viewStateChanged(LoginViewState state);
    // A login request ended without a new state: the screen leaves its busy look, its fields stay.
    void loginRequestEnded();

private:
    bool internetAvailable() const;
    void applyLoginState(LoginState state);
    void hideStatusBanner();
    void endLinkWait();
    static void log(LogLevel level, const QString &message);

    LoginResourceService &m_service;
    AccountTokenStore &m_tokens;
    UserDefaults &m_defaults;
    LoginPresenterHooks m_hooks;

    LoginViewState m_viewState = LoginViewState::showLoginForm;
    std::optional<LoginEmailModel> m_lastLoginEmailModel;
    std::optional<UserDetailsResponse> m_userDetails;
    std::optional<QString> m_requestUUID;
    bool m_isLoginCheckInProcess = false;
    bool m_userClickedLogout = false;
    LoginState m_loginState = LoginState::logout;
    // The pending wait for the link; a new number for every wait, so that a late answer of an
    // abandoned wait is ignored.
    std::shared_ptr<AccountRequestSender::Handle> m_linkWait;
    quint64 m_linkWaitNumber = 0;
};
