#pragma once

#include "account/AccountReply.h"
#include "account/AccountRequestSender.h"
#include "account/AccountScheduler.h"
#include "account/LoginConfirmResponse.h"
#include "account/LoginEmailResponse.h"
#include "account/UserDetailsResponse.h"
#include "account/UserInfoTargets.h"

#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AccountTokenStore;
class QNetworkAccessManager;

// The client of the account backend: the three requests of the e-mail login, and the user-information
// refresh that hands out the token, the user's details, the transcription servers and the AI lists,
// at start, every 300 seconds and whenever a caller finds its lists stale. GUI thread; every
// completion runs later on the GUI thread.
class LoginResourceService : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::seconds kUserInfoRefreshInterval{300};
    static constexpr int kRetries = 3;

    template <typename Record>
    using Completion = std::function<void(const std::optional<Record> &, const std::optional<HttpResponse> &,
                                          const std::optional<AlertError> &)>;
    // None when the refresh was skipped, found no network or was applied; the error when it failed.
    using RefreshCompletion = std::function<void(const std::optional<AlertError> &)>;
    using RequestHandle = std::shared_ptr<AccountRequestSender::Handle>;

    // The application's service on the backend of AppConstants::backendBaseURL(), with its timer running.
    static LoginResourceService &shared();

    LoginResourceService(AccountTokenStore &tokens, AccountScheduler &scheduler, QUrl backendBaseURL,
                         QObject *parent = nullptr);
    ~LoginResourceService() override;

    // Schedules the 300-second timer and runs its first (forced) refresh at once. Once.
    void start();

    // AppState.internetAvailable; without it the network counts as available.
    void setInternetAvailable(std::function<bool()> internetAvailable);
    void setUserInfoTargets(UserInfoTargets targets);

    // GET /auth/request: asks the backend to e-mail a code and a link.
    RequestHandle login(const QString &email, Completion<LoginEmailResponse> completion);
    // POST /auth/request/code.
    RequestHandle loginViaCode(const QString &uuid, const QString &code, Completion<LoginConfirmResponse> completion);
    // GET /auth/request/wait: open until the link is clicked (or the request times out).
    RequestHandle checkLoginViaLink(const QString &uuid, Completion<LoginConfirmResponse> completion);

    // The user-information refresh. Unforced calls within 300 s of the last one are skipped. When the
    // completion runs, every list the reply carried has been handed to its target.
    void refreshUserInfo(const QString &caller, bool ignoreDebounceTime, RefreshCompletion completion = {});
    // The timer's action: a forced refresh whose result is dropped.
    void discardableResultRefreshUserInfo();
    // A fresh timer, first firing one interval from now.
    void restartUserInfoRefreshTimer();

    // Logout: ends every account request in flight and starts a new account generation. A reply of
    // an earlier generation is dropped, never applied; refresh callers still hear back (no error).
    void endAccountRequests();

    std::optional<QJsonObject> flags() const { return m_flags; }
    std::optional<QDateTime> lastUserInfoRefreshDate() const { return m_lastUserInfoRefreshDate; }
    QUrl url() const { return m_url; }

signals:
    // A user-information reply carried usable user details.
    void userDetailsReceived(const UserDetailsResponse &details);

private:
    AccountRequest jsonRequest(const QUrl &url, const QByteArray &method) const;
    // A number for a request about to be sent; its completion calls finished() with it.
    quint64 nextRequestId() { return ++m_lastRequestId; }
    RequestHandle track(quint64 id, RequestHandle request, std::function<void()> onEnded = {});
    void finished(quint64 id);
    void sendUserInfoRequest(quint64 generation, RefreshCompletion completion);
    void applyUserInfo(const QJsonObject &reply);

    AccountTokenStore &m_tokens;
    AccountScheduler &m_scheduler;
    std::unique_ptr<QNetworkAccessManager> m_network;
    std::unique_ptr<AccountRequestSender> m_sender;
    const QUrl m_backendBaseURL;
    const QUrl m_url;
    std::function<bool()> m_internetAvailable;
    UserInfoTargets m_targets;
    std::optional<QJsonObject> m_flags;
    std::optional<QDateTime> m_lastUserInfoRefreshDate;
    std::unique_ptr<AccountScheduler::Repeating> m_userInfoRefreshTimer;
    bool m_started = false;
    // Bumped by endAccountRequests(); every request remembers the one it was sent in.
    quint64 m_generation = 0;
    quint64 m_lastRequestId = 0;
    struct InFlight {
        quint64 id;
        RequestHandle request;
        // Tells the caller that its request was ended (a refresh's completion).
        std::function<void()> onEnded;
    };
    std::vector<InFlight> m_inFlight;
};
