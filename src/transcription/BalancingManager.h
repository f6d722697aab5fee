#pragma once

#include "transcription/BackendBalancer.h"

#include <QDateTime>
#include <QJsonArray>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

class UserDefaults;

// The transcription servers handed out by the user-information refresh, the choice of a server for
// each request and the online marks that failover sets. Lives on the GUI thread.
class BalancingManager : public QObject {
    Q_OBJECT

public:
    // Called when a refresh is over: none when it was applied (or had nothing to do), else its error's text.
    using RefreshDone = std::function<void(const std::optional<QString> &error)>;
    // Runs the user-information refresh and calls `done` when the reply has been applied (or failed).
    using RefreshFunction = std::function<void(const QString &caller, bool ignoreDebounceTime, RefreshDone done)>;
    using EndpointDone = std::function<void(BackendBalancerPtr)>;

    static constexpr qint64 kRefreshIntervalSeconds = 300;

    static BalancingManager &shared();

    explicit BalancingManager(UserDefaults &defaults, QObject *parent = nullptr);

    // Wiring: the account subsystem's refresh, the application's network state and, for tests, the clock.
    void setRefreshFunction(RefreshFunction refresh) { m_refresh = std::move(refresh); }
    void setInternetAvailableFunction(std::function<bool()> available) { m_internetAvailable = std::move(available); }
    void setClock(std::function<QDateTime()> now);

    // The refresh's hand-over: the backend's complete "balancers" elements ({"uuid","name","url"}).
    // Replaces the list (every server online), stores it and sets lastRefreshDate.
    void setBalancersFromBackend(const QJsonArray &elements);
    void setBalancers(BackendBalancerList list);

    void initializeIfNeeded(const QString &caller, bool force, std::function<void()> done = {});
    // The first online server (other than `skip`), or none; refreshes the list when it has none, and
    // answers none when that refresh fails.
    void getEndpoint(const BackendBalancerPtr &skip, EndpointDone done);
    // The first online server whose uuid is not in `tried`, in list order. When there is none: one
    // refresh, then one more pass that still passes over `tried` (the list may have been replaced).
    void getUntriedEndpoint(const QSet<QString> &tried, EndpointDone done);
    void resetAllServersToOnline();
    // Asks for fresh user information without waiting (used after a request failed on every server).
    void refreshUserInfo(const QString &caller);

    const BackendBalancerList &balancers() const { return m_balancers; }
    QDateTime lastRefreshDate() const { return m_lastRefreshDate; }
    std::optional<QDateTime> lastInitializationDate() const { return m_lastInitializationDate; }
    bool lastTranscriptionHadError() const { return m_lastTranscriptionHadError; }
    void setLastTranscriptionHadError(bool value) { m_lastTranscriptionHadError = value; }

private:
    void runRefresh(const QString &caller, RefreshDone done);
    BackendBalancerPtr select(const BackendBalancerPtr &skip, const QSet<QString> &tried);
    void findEndpoint(const BackendBalancerPtr &skip, const QSet<QString> &tried, EndpointDone done);
    bool internetAvailable() const { return !m_internetAvailable || m_internetAvailable(); }

    UserDefaults &m_defaults;
    BackendBalancerList m_balancers;
    RefreshFunction m_refresh;
    std::function<bool()> m_internetAvailable;
    std::function<QDateTime()> m_now;
    QDateTime m_lastRefreshDate;
    std::optional<QDateTime> m_lastInitializationDate;
    bool m_lastTranscriptionHadError = false;
};
