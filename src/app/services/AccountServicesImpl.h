#pragma once

#include "app/services/AccountServices.h"

#include <QString>

#include <functional>
#include <optional>

class LoginResourceService;

// The account subsystem's shared presenter and service, wired to the application state.
class AccountServicesImpl : public AccountServices {
public:
    void takeLoginPresenter() override;
    void refreshUserInfo(const QString &caller, bool ignoreDebounceTime) override;
    void logOut() override;
    QWidget *createLoginView() override;

    // The application's account service, its reply lists handed to the transcription and AI subsystems.
    static LoginResourceService &service();
    // What the other subsystems take of the account: the token and the refresh, with a call when it is over.
    static std::optional<QString> token();
    static void refreshAndWait(const QString &caller, bool ignoreDebounceTime, std::function<void()> done);
};
