/*
 * Backs the account services with the shared login presenter and login resource service, wiring
 * each to the application state the first time it is reached. presenter() always reaches service()
 * first, so the service is wired before the presenter is fetched or created. The user-information
 * reply's lists fan out from the service: balancers go straight to BalancingManager, while AI
 * models and servers go to whatever setAIListTargets last stored and are dropped while none is
 * set. refreshAndReport and refreshAndWait turn the service's completion into plain callbacks for
 * other subsystems.
 */
#include "app/services/AccountServicesImpl.h"

#include "account/AccountTokenStore.h"
#include "account/LoginAndRegistrationPresenter.h"
#include "account/LoginAndRegistrationViewNew.h"
#include "account/LoginResourceService.h"
#include "app/AppState.h"
#include "transcription/BalancingManager.h"

namespace {

bool internetAvailable()
{
    return AppState::shared().internetAvailable();
}

LoginAndRegistrationPresenter &presenter()
{
    // The check comes before shared() so the hooks are set only on the call that creates the
    // presenter; later calls return it untouched.
    const bool made = LoginAndRegistrationPresenter::sharedExists();
    // Ensures the login resource service is wired before the presenter is fetched or created.
    AccountServicesImpl::service();
    LoginAndRegistrationPresenter &shared = LoginAndRegistrationPresenter::shared();
    if (!made) {
        LoginPresenterHooks hooks;
        hooks.internetAvailable = &internetAvailable;
        // Message and timeout are written together, and a missing timeout is passed on as missing.
        hooks.showStatusBanner = [](const QString &message, std::optional<double> timeoutSeconds) {
            AppState::shared().setStatusBannerViewMessage(message);
            AppState::shared().setStatusBannerViewTimeoutSeconds(timeoutSeconds);
        };
        hooks.clearStatusBanner = [] { AppState::shared().clearStatusBanner(); };
        hooks.clearLastKnownErrorLocalizedDescription = [] {
            AppState::shared().setLastKnownErrorLocalizedDescription(std::nullopt);
        };
        shared.setHooks(std::move(hooks));
    }
    return shared;
}

} // namespace

void AccountServicesImpl::takeLoginPresenter()
{
    presenter();
}

void AccountServicesImpl::refreshUserInfo(const QString &caller, bool ignoreDebounceTime)
{
    service().refreshUserInfo(caller, ignoreDebounceTime);
}

void AccountServicesImpl::logOut()
{
    presenter().onClickLogout();
}

QWidget *AccountServicesImpl::createLoginView()
{
    return new LoginAndRegistrationViewNew(presenter());
}

namespace {

// Both targets stay empty until setAIListTargets is called.
struct AIListTargets {
    std::function<void(const QJsonArray &)> models;
    std::function<void(const QJsonArray &)> servers;
};

AIListTargets &aiListTargets()
{
    static AIListTargets targets;
    return targets;
}

} // namespace

void AccountServicesImpl::setAIListTargets(std::function<void(const QJsonArray &)> models,
                                           std::function<void(const QJsonArray &)> servers)
{
    // Replaces both targets at once; a later call overrides the earlier pair.
    aiListTargets() = AIListTargets{std::move(models), std::move(servers)};
}

LoginResourceService &AccountServicesImpl::service()
{
    // Wired once, before the first reply can arrive (the service's requests answer on the event loop).
    static LoginResourceService &wired = []() -> LoginResourceService & {
        // The function-local static runs this lambda only on the first call; every later call
        // returns the same reference.
        LoginResourceService &shared = LoginResourceService::shared();
        shared.setInternetAvailable(&internetAvailable);
        UserInfoTargets targets;
        targets.setBalancers = [](const QJsonArray &servers) {
            BalancingManager::shared().setBalancersFromBackend(servers);
        };
        targets.setAIModels = [](const QJsonArray &models) {
            // A models list that arrives before any target is set is dropped, not kept for later.
            if (aiListTargets().models)
                aiListTargets().models(models);
        };
        targets.setAIServers = [](const QJsonArray &servers) {
            if (aiListTargets().servers)
                aiListTargets().servers(servers);
        };
        shared.setUserInfoTargets(std::move(targets));
        return shared;
    }();
    return wired;
}

std::optional<QString> AccountServicesImpl::token()
{
    return AccountTokenStore::shared().getToken();
}

void AccountServicesImpl::refreshAndReport(const QString &caller, bool ignoreDebounceTime,
                                           std::function<void(const std::optional<QString> &error)> done)
{
    service().refreshUserInfo(caller, ignoreDebounceTime,
                              [done = std::move(done)](const std::optional<AlertError> &error) {
                                  // No error stays no error; otherwise only the error's localized
                                  // description is passed on.
                                  if (done)
                                      done(error ? std::optional<QString>(error->localizedDescription) : std::nullopt);
                              });
}

void AccountServicesImpl::refreshAndWait(const QString &caller, bool ignoreDebounceTime, std::function<void()> done)
{
    // The outcome is ignored, so done runs the same way whatever the refresh returned.
    service().refreshUserInfo(caller, ignoreDebounceTime, [done = std::move(done)](const auto &) {
        if (done)
            done();
    });
}
