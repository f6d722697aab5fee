#pragma once

#include "account/AccountReply.h"

#include <QByteArray>
#include <QNetworkRequest>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class AccountScheduler;
class QNetworkAccessManager;
class QNetworkReply;

// One account request before it is sent.
struct AccountRequest {
    QNetworkRequest request;
    QByteArray method = QByteArrayLiteral("GET");
    QByteArray body;
    std::chrono::milliseconds timeout = std::chrono::seconds(60);
};

// The one request layer of the account backend: sends a request with the JSON headers, ends an
// attempt after its time-out, and retries transport failures (never HTTP statuses) after 1, 2 and
// 3 seconds. Completions run on the GUI thread. Requests go only to https addresses or to http on
// this machine.
class AccountRequestSender : public QObject {
    Q_OBJECT

public:
    static constexpr int kMaxRetries = 3;
    // Error codes of the failures that have their own meaning for the callers.
    static constexpr qint64 kTimedOutCode = -1001;
    static constexpr qint64 kCannotConnectCode = -1004;

    using Completion = std::function<void(const AccountReply &)>;

    // Ends the request: no further attempt is made and its completion is never called.
    class Handle {
    public:
        virtual ~Handle() = default;
        virtual void cancel() = 0;
    };

    AccountRequestSender(QNetworkAccessManager &network, AccountScheduler &scheduler, QObject *parent = nullptr);
    ~AccountRequestSender() override;

    // `timeout` none keeps the request's own. The completion runs exactly once, later (unless cancelled).
    std::shared_ptr<Handle> performRequest(const AccountRequest &request, int retries,
                                           std::optional<std::chrono::milliseconds> timeout, const QString &caller,
                                           Completion completion);

    // The network's state, which tells an offline failure from a server that cannot be reached (absent:
    // available).
    void setNetworkAvailable(std::function<bool()> networkAvailable);

    // The error a request ends with when its time-out ran out.
    static AlertError timedOutError();

private:
    struct Attempt;

    void send(const std::shared_ptr<Attempt> &attempt);
    void finished(const std::shared_ptr<Attempt> &attempt, QNetworkReply *reply);

    QNetworkAccessManager &m_network;
    AccountScheduler &m_scheduler;
    std::function<bool()> m_networkAvailable;
};
