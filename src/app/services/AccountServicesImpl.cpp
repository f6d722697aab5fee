#include "app/services/AccountServicesImpl.h"

#include "account/LoginAndRegistrationPresenter.h"
#include "account/LoginAndRegistrationViewNew.h"
#include "account/LoginResourceService.h"
#include "app/AppState.h"

namespace {

bool internetAvailable()
{
    return AppState::shared().internetAvailable();
}

LoginAndRegistrationPresenter &presenter()
{
    const bool made = LoginAndRegistrationPresenter::sharedExists();
    LoginResourceService::shared().setInternetAvailable(&internetAvailable);
    LoginAndRegistrationPresenter &shared = LoginAndRegistrationPresenter::shared();
    if (!made) {
        LoginPresenterHooks hooks;
        hooks.internetAvailable = &internetAvailable;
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
    LoginResourceService::shared().refreshUserInfo(caller, ignoreDebounceTime);
}

void AccountServicesImpl::logOut()
{
    presenter().onClickLogout();
}

QWidget *AccountServicesImpl::createLoginView()
{
    return new LoginAndRegistrationViewNew(presenter());
}
