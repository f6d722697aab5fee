/*
 * Drives the e-mail login and the account's login state on the GUI thread. The constructor
 * restores the last known state and the stored user details, then asks the service for a
 * user-information refresh. Details from the service pass through setUserDetails into
 * updateLoginStateFromToken, which waits for the token store to load and then settles on loggedIn
 * or logout. A login request leads to startLoginVerifyPooling, which waits for the link, or to
 * onClickOtpSubmit for the code; both end in completeLogin, which stores the token. State changes
 * are queued with zero-delay timers, and m_linkWaitNumber together with m_isLoginCheckInProcess
 * decides whether a late answer still counts.
 */
#include "account/LoginAndRegistrationPresenter.h"

#include "account/AccountTokenStore.h"
#include "account/LoginConfirmResponse.h"
#include "account/LoginResourceService.h"
#include "core/AppConstants.h"
#include "core/LogManager.h"
#include "core/UserDefaults.h"
#include "core/alerts/ErrorAlerts.h"

#include <QDateTime>
#include <QTimer>

namespace {

// Set only by shared(), so sharedExists() can answer without creating the presenter; the
// destructor clears it.
LoginAndRegistrationPresenter *g_shared = nullptr;

QString stateText(LoginState state)
{
    return rawValue(state);
}

} // namespace

LoginAndRegistrationPresenter &LoginAndRegistrationPresenter::shared()
{
    // Lives for the process, like the service it drives.
    static LoginAndRegistrationPresenter *const instance = [] {
        // A function-local static is initialised once. The presenter is never deleted, so the
        // pointer stays valid for the whole process.
        g_shared = new LoginAndRegistrationPresenter(LoginResourceService::shared(), AccountTokenStore::shared(),
                                                     UserDefaults::standard());
        return g_shared;
    }();
    return *instance;
}

bool LoginAndRegistrationPresenter::sharedExists()
{
    return g_shared != nullptr;
}

LoginAndRegistrationPresenter::LoginAndRegistrationPresenter(LoginResourceService &service, AccountTokenStore &tokens,
                                                             UserDefaults &defaults, LoginPresenterHooks hooks,
                                                             QObject *parent)
    : QObject(parent), m_service(service), m_tokens(tokens), m_defaults(defaults), m_hooks(std::move(hooks))
{
    connect(&m_service, &LoginResourceService::userDetailsReceived, this,
            [this](const UserDetailsResponse &details) { setUserDetails(details); });

    const LoginState lastKnown = lastKnownLoginState();
    log(LogLevel::info,
        QStringLiteral("LoginAndRegistrationPresenter.init() - lastKnownLoginState: ") + stateText(lastKnown));
    // The state is applied on a later turn of the event loop, so loginState() still reads logout
    // until then. When offline, applyLoginState keeps the last known state anyway.
    setLoginState(lastKnown);
    // Stored details are read without deriving the state from them.
    const QVariant stored = m_defaults.value(QString::fromLatin1(kUserDetailsKey));
    if (stored.isValid())
        m_userDetails = UserDetailsResponse::decoded(stored.toByteArray());
    updateViewState();
    // Starts the first refresh. Its result re-derives the state from the token and the details.
    onViewLoad();
}

LoginAndRegistrationPresenter::~LoginAndRegistrationPresenter()
{
    // Only the shared instance clears the pointer, so destroying any other presenter leaves
    // sharedExists() true.
    if (g_shared == this)
        g_shared = nullptr;
    // Bumps the wait number and cancels a pending link wait, so its answer is dropped.
    endLinkWait();
}

void LoginAndRegistrationPresenter::log(LogLevel level, const QString &message)
{
    LogManager::shared().log(level, message);
}

bool LoginAndRegistrationPresenter::internetAvailable() const
{
    // With no hook set, the network counts as available.
    return !m_hooks.internetAvailable || m_hooks.internetAvailable();
}

LoginState LoginAndRegistrationPresenter::lastKnownLoginState() const
{
    // A missing or unrecognised stored text falls back to logout.
    return fromRawValue<LoginState>(m_defaults.stringValue(QString::fromLatin1(kLastKnownLoginStateKey)))
        .value_or(LoginState::logout);
}

void LoginAndRegistrationPresenter::setLoginState(LoginState state)
{
    log(LogLevel::info, QStringLiteral("LoginAndRegistrationPresenter.loginState: ") + stateText(m_loginState));
    // Queued. For example, setLoginState(loggedIn) followed at once by loginState() still returns
    // the previous value.
    QTimer::singleShot(0, this, [this, state] { applyLoginState(state); });
}

void LoginAndRegistrationPresenter::applyLoginState(LoginState state)
{
    // Offline, a requested state is dropped and the stored state is shown again. Only a logout
    // click gets past this check, and applying the state consumes that click.
    if (!internetAvailable() && !m_userClickedLogout) {
        m_loginState = lastKnownLoginState();
        updateViewState();
        return;
    }
    m_userClickedLogout = false;
    m_loginState = state;
    updateViewState();
    // The comparison must happen before the new state is written at the end. If the write came
    // first, the states would always match and the refresh would never be asked for.
    if (state != lastKnownLoginState()) {
        QTimer::singleShot(0, this, [this] {
            m_service.refreshUserInfo(QStringLiteral("LoginAndRegistrationPresenter.loginState{}"), true);
        });
    }
    m_defaults.setValue(QString::fromLatin1(kLastKnownLoginStateKey), stateText(state));
}

void LoginAndRegistrationPresenter::updateViewState()
{
    // Each of the three login states maps to one form. The signal is emitted even when the view
    // state is unchanged.
    switch (m_loginState) {
    case LoginState::logout:
        m_viewState = LoginViewState::showLoginForm;
        break;
    case LoginState::loginProgress:
        m_viewState = LoginViewState::showOtpForm;
        break;
    case LoginState::loggedIn:
        m_viewState = LoginViewState::showLoginDetails;
        break;
    }
    emit viewStateChanged(m_viewState);
}

void LoginAndRegistrationPresenter::setUserDetails(std::optional<UserDetailsResponse> details)
{
    m_userDetails = std::move(details);
    // The stored form never holds the token; none is stored as the JSON literal null.
    m_defaults.setValue(QString::fromLatin1(kUserDetailsKey),
                        m_userDetails ? m_userDetails->encoded() : QByteArrayLiteral("null"));
    // Every change of details, including clearing them, re-derives the state through the token
    // store.
    updateLoginStateFromToken();
}

void LoginAndRegistrationPresenter::updateLoginStateFromToken()
{
    // The stored token is known once the keyring has answered.
    m_tokens.whenLoaded(this, [this] {
        if (!m_tokens.getToken()) {
            // A login waiting for its confirmation has no token yet: a refresh that ends meanwhile
            // leaves the code form alone.
            if (!m_isLoginCheckInProcess)
                setLoginState(LoginState::logout);
            return;
        }
        // Deferred one more turn, so the check runs after the store's load callbacks have
        // returned.
        QTimer::singleShot(0, this, [this] { checkAndUpdateUserState(); });
    });
}

void LoginAndRegistrationPresenter::checkAndUpdateUserState()
{
    // The state comes from the stored details, not from the token alone. A token without details
    // still ends in logout. If the details carry a token, it replaces the stored one.
    if (m_userDetails) {
        m_defaults.setValue(QString::fromLatin1(kUserEmailKey), m_userDetails->email);
        if (m_userDetails->token)
            m_tokens.setToken(*m_userDetails->token);
        setLoginState(LoginState::loggedIn);
        return;
    }
    log(LogLevel::warning, QStringLiteral("checkAndUpdateUserState() - loginState: .logout"));
    setLoginState(LoginState::logout);
}

void LoginAndRegistrationPresenter::onViewLoad()
{
    // The callback ignores the error. Whatever the outcome, it republishes the view and derives
    // the state again.
    m_service.refreshUserInfo(QStringLiteral("LoginAndRegistrationPresenter.onViewLoad{}"), true,
                              [this](const std::optional<AlertError> &) {
                                  QTimer::singleShot(0, this, [this] {
                                      updateViewState();
                                      updateLoginStateFromToken();
                                  });
                              });
}

void LoginAndRegistrationPresenter::onClickLoginSubmit(const QString &email)
{
    m_service.login(email, [this](const std::optional<LoginEmailResponse> &reply,
                                  const std::optional<HttpResponse> &response, const std::optional<AlertError> &error) {
        // The status code is only known when there was a response. It is passed on to the error
        // dialog.
        const std::optional<qint64> status = response ? std::optional<qint64>(response->statusCode) : std::nullopt;
        if (error) {
            log(LogLevel::error, QStringLiteral("onClickLoginSubmit() - error: ") + error->localizedDescription);
            AppHelpers::showErrorDialog(error, status, false, false);
            QTimer::singleShot(0, this, [this] {
                if (m_hooks.clearLastKnownErrorLocalizedDescription)
                    m_hooks.clearLastKnownErrorLocalizedDescription();
                // Not a publication of the form, which would empty the address the user typed.
                emit loginRequestEnded();
            });
            return;
        }
        // Success needs both a parsed reply and a success response. The reply is copied into the
        // queued call, which starts the wait for the link.
        if (reply && response && response->isSuccess()) {
            QTimer::singleShot(0, this, [this, reply] { startLoginVerifyPooling(reply->uuid, reply->message); });
            return;
        }
        // A reply without success shows its message, stamped with the current time, in a banner
        // for kFailedLoginBannerSeconds (5 s).
        if (reply) {
            const QString text = reply->message + QStringLiteral(" - (") +
                                 AppConstants::formatDateTime(QDateTime::currentDateTime()) + u')';
            log(LogLevel::warning, QStringLiteral("onClickLoginSubmit() - request not succesful, message: ") + text);
            QTimer::singleShot(0, this, [this, text] {
                if (m_hooks.clearLastKnownErrorLocalizedDescription)
                    m_hooks.clearLastKnownErrorLocalizedDescription();
                if (m_hooks.showStatusBanner)
                    m_hooks.showStatusBanner(text, kFailedLoginBannerSeconds);
                emit loginRequestEnded();
            });
            return;
        }
        // Neither an error nor a reply: the screen only leaves its busy look.
        log(LogLevel::warning, QStringLiteral("onClickLoginSubmit() - response: ") + describe(response));
        QTimer::singleShot(0, this, [this] { emit loginRequestEnded(); });
    });
}

void LoginAndRegistrationPresenter::startLoginVerifyPooling(const QString &uuid, const QString &message)
{
    m_requestUUID = uuid;
    setLoginState(LoginState::loginProgress);
    m_isLoginCheckInProcess = true;
    endLinkWait();
    // endLinkWait has already bumped the number, so each wait gets a fresh one. For example, 4
    // becomes 5 in endLinkWait, and this wait owns 6.
    const quint64 number = ++m_linkWaitNumber;
    m_linkWait = m_service.checkLoginViaLink(uuid, [this, number](const std::optional<LoginConfirmResponse> &record,
                                                                  const std::optional<HttpResponse> &response,
                                                                  const std::optional<AlertError> &error) {
        // Cancel, logout or a newer login ended this wait: its answer no longer counts.
        if (number != m_linkWaitNumber || !m_isLoginCheckInProcess)
            return;
        // The answer arrived, so there is nothing left to cancel.
        m_linkWait.reset();
        if (error) {
            log(LogLevel::error, QStringLiteral("startLoginVerifyPooling() - error: ") + error->debugDescription);
            // After a time-out, the login is asked for again with the last e-mail model, which
            // leads back here with a new number. Without a model the wait just ends, and the flag
            // stays set.
            if (error->code == AccountRequestSender::kTimedOutCode) {
                // The backend held the wait past its time-out: ask again, which starts a new wait.
                if (m_lastLoginEmailModel)
                    onClickLoginSubmit(m_lastLoginEmailModel->email);
                return;
            }
            // The flag is cleared first, so that updateLoginStateFromToken can fall back to logout
            // when there is no token.
            m_isLoginCheckInProcess = false;
            hideStatusBanner();
            updateLoginStateFromToken();
            log(LogLevel::error, QStringLiteral("startLoginVerifyPooling() - error: ") + error->debugDescription);
            const std::optional<qint64> status = response ? std::optional<qint64>(response->statusCode) : std::nullopt;
            AppHelpers::showErrorDialog(error, status, false, false);
            return;
        }
        // Without a record or an error, the flag stays set and no new wait is started.
        if (!record) {
            log(LogLevel::warning, QStringLiteral("startLoginVerifyPooling() - response: ") + describe(response));
            return;
        }
        QTimer::singleShot(0, this, [this, record] { completeLogin(*record); });
    });
    // The banner stays until hideStatusBanner, because no duration is given.
    if (m_hooks.showStatusBanner)
        m_hooks.showStatusBanner(message, std::nullopt);
}

void LoginAndRegistrationPresenter::onClickOtpSubmit(const QString &uuid, const QString &code)
{
    // Code answers are not checked against m_linkWaitNumber. An error here also ends any link wait
    // still pending.
    m_service.loginViaCode(
        uuid, code,
        [this](const std::optional<LoginConfirmResponse> &record, const std::optional<HttpResponse> &response,
               const std::optional<AlertError> &error) {
            if (error) {
                log(LogLevel::error, QStringLiteral("onClickOtpSubmit() - error: ") + error->debugDescription);
                const std::optional<qint64> status =
                    response ? std::optional<qint64>(response->statusCode) : std::nullopt;
                QTimer::singleShot(0, this, [this, error, status] {
                    AppHelpers::showErrorDialog(error, status, true, false);
                    m_isLoginCheckInProcess = false;
                    endLinkWait();
                    hideStatusBanner();
                    updateLoginStateFromToken();
                });
                return;
            }
            // Without a record, the current form is only republished so it leaves its busy look.
            if (!record) {
                log(LogLevel::warning, QStringLiteral("onClickOtpSubmit() - response: ") + describe(response));
                QTimer::singleShot(0, this, [this] { updateViewState(); });
                return;
            }
            QTimer::singleShot(0, this, [this, record] { completeLogin(*record); });
        });
}

void LoginAndRegistrationPresenter::completeLogin(const LoginConfirmResponse &response)
{
    // The user details are not updated here. The resulting state follows whatever details are
    // stored and what later refreshes deliver.
    m_tokens.setToken(response.token);
    m_defaults.setValue(QString::fromLatin1(kUserEmailKey), response.email);
    m_isLoginCheckInProcess = false;
    endLinkWait();
    hideStatusBanner();
    updateLoginStateFromToken();
}

void LoginAndRegistrationPresenter::resetLoginState()
{
    // The stored state is written first, so applyLoginState sees no change and asks for no
    // refresh. Offline, that same stored value makes the fallback logout as well.
    m_defaults.setValue(QString::fromLatin1(kLastKnownLoginStateKey), stateText(LoginState::logout));
    setLoginState(LoginState::logout);
    // The user gave up: the wait for the link ends and no new login mail is asked for.
    m_isLoginCheckInProcess = false;
    endLinkWait();
    hideStatusBanner();
    // No login was completed here: a keyring that holds nothing of ours is left alone.
    m_tokens.deleteTokenIfStored();
    m_defaults.remove(QString::fromLatin1(kUserEmailKey));
}

void LoginAndRegistrationPresenter::onClickLogout()
{
    // A refresh already on its way would bring the old token back.
    m_service.endAccountRequests();
    // Lets this logout pass the offline check in applyLoginState.
    m_userClickedLogout = true;
    setLoginState(LoginState::logout);
    m_tokens.deleteToken();
    m_defaults.remove(QString::fromLatin1(kUserEmailKey));
    // Stores the literal null in place of the details and derives the state again.
    setUserDetails(std::nullopt);
    m_isLoginCheckInProcess = false;
    endLinkWait();
    hideStatusBanner();
}

void LoginAndRegistrationPresenter::endLinkWait()
{
    // The number is bumped even when no wait is pending, so an answer already queued from an older
    // wait is ignored.
    ++m_linkWaitNumber;
    if (m_linkWait) {
        m_linkWait->cancel();
        m_linkWait.reset();
    }
}

void LoginAndRegistrationPresenter::hideStatusBanner()
{
    // Queued like the state changes, so the banner clears after anything already scheduled. A
    // missing hook does nothing.
    QTimer::singleShot(0, this, [this] {
        if (m_hooks.clearStatusBanner)
            m_hooks.clearStatusBanner();
    });
}
