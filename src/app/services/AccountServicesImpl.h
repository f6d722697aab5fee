#pragma once

#include "app/services/AccountServices.h"

#include <QJsonArray>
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
    // The same, telling `done` the failed refresh's error text (none when it was applied or skipped).
    static void refreshAndReport(const QString &caller, bool ignoreDebounceTime,
                                 std::function<void(const std::optional<QString> &error)> done);
    // Where the user information's "ai"."models" and "ai"."servers" go (the AI completion client's lists).
    static void setAIListTargets(std::function<void(const QJsonArray &)> models,
                                 std::function<void(const QJsonArray &)> servers);
};
