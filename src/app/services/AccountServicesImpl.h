#pragma once

#include "app/services/AccountServices.h"

// The account subsystem's shared presenter and service, wired to the application state.
class AccountServicesImpl : public AccountServices {
public:
    void takeLoginPresenter() override;
    void refreshUserInfo(const QString &caller, bool ignoreDebounceTime) override;
    void logOut() override;
    QWidget *createLoginView() override;
};
