#pragma once

#include <QString>

// What the shell uses of the account subsystem. The base class does nothing.
class AccountServices {
public:
    virtual ~AccountServices() = default;

    // LoginAndRegistrationPresenter.shared, created when it does not exist yet.
    virtual void takeLoginPresenter() {}
    // LoginResourceService.shared.refreshUserInfo(caller:ignoreDebounceTime:), not awaited.
    virtual void refreshUserInfo(const QString &caller, bool ignoreDebounceTime)
    {
        (void)caller, (void)ignoreDebounceTime;
    }
};
