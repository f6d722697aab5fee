#pragma once

#include <QString>

class QWidget;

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
    // The "Log Out" of an "Unauthorized" alert: the login presenter's logout.
    virtual void logOut() {}
    // The login screen for the Main tab (owned by the caller); none without an account subsystem.
    virtual QWidget *createLoginView() { return nullptr; }
};
