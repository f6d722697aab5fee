/*
 * Keeps the transcription server list, persisted in user defaults, and picks a server for each
 * request. Selection walks the list in order and passes over offline, skipped and already-tried
 * servers. When nothing qualifies, it runs the injected user-information refresh once and selects
 * again. setBalancersFromBackend is that refresh's hand-over: it resets the online marks, persists
 * the list and restamps the refresh date. initializeIfNeeded gates the refresh on force, first
 * use, a previous error or a five-minute age, and resetAllServersToOnline sets the error flag that
 * forces the next one.
 */
#include "transcription/BalancingManager.h"

#include "core/LogManager.h"
#include "core/ODLLocalizedError.h"
#include "core/UserDefaults.h"

#include <QPointer>
#include <QStringList>

namespace {
const QString kBalancersKey = QStringLiteral("balancers");

void log(LogLevel level, const QString &message)
{
    LogManager::shared().log(level, message);
}

// Gives the 1-based position of the record, matched by uuid, for logging. For example, the second
// of three records gives "2/3" and a record not in the list gives "?/3".
QString positionOf(const BackendBalancerList &list, const BackendBalancerPtr &record)
{
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list[i]->uuid == record->uuid)
            return QString::number(i + 1) + QLatin1Char('/') + QString::number(list.size());
    }
    return QStringLiteral("?/") + QString::number(list.size());
}
} // namespace

// Built on first call with the standard defaults; a manager constructed directly with other
// defaults is a separate instance with its own list.
BalancingManager &BalancingManager::shared()
{
    static BalancingManager instance(UserDefaults::standard());
    return instance;
}

BalancingManager::BalancingManager(UserDefaults &defaults, QObject *parent)
    : QObject(parent), m_defaults(defaults), m_now([] { return QDateTime::currentDateTimeUtc(); })
{
    // A missing or unreadable stored value gives an empty list, so selection finds nothing until a
    // refresh supplies servers.
    m_balancers = BackendBalancers::fromStoredText(m_defaults.stringValue(kBalancersKey));
    // Stamping the refresh date at start lets the restored list count as fresh for the first 300
    // s, so select does not start a refresh right after launch.
    m_lastRefreshDate = m_now();
    QStringList names;
    for (const BackendBalancerPtr &record : m_balancers)
        names.append(QLatin1Char('"') + record->name + QLatin1Char('"'));
    log(LogLevel::info, QStringLiteral("BalancingManager.init() - persisted balancers: [") +
                            names.join(QStringLiteral(", ")) + QStringLiteral("] - lastRefreshDate: ") +
                            m_lastRefreshDate.toString(Qt::ISODate));
}

void BalancingManager::setClock(std::function<QDateTime()> now)
{
    m_now = std::move(now);
    // Restamping with the new clock keeps later age checks from comparing a date from the old
    // clock against the new one.
    m_lastRefreshDate = m_now();
}

void BalancingManager::setBalancersFromBackend(const QJsonArray &elements)
{
    setBalancers(BackendBalancers::fromBackendElements(elements));
}

void BalancingManager::setBalancers(BackendBalancerList list)
{
    // The incoming records are marked online before they replace the list; they are shared
    // pointers, so anything already holding one of them sees the change too.
    for (const BackendBalancerPtr &record : list)
        record->isOnline = true;
    m_balancers = std::move(list);
    m_defaults.setValue(kBalancersKey, BackendBalancers::storedText(m_balancers));
    m_lastRefreshDate = m_now();
}

void BalancingManager::runRefresh(const QString &caller, RefreshDone done)
{
    // Without an injected refresh, done still runs with no error, so waiting callers go on;
    // getEndpoint's second pass then selects from the unchanged list.
    if (!m_refresh) {
        log(LogLevel::warning,
            QStringLiteral("BalancingManager - no user-information refresh available for ") + caller);
        if (done)
            done(std::nullopt);
        return;
    }
    // true goes in as ignoreDebounceTime on every refresh started from here.
    m_refresh(caller, true, std::move(done));
}

void BalancingManager::refreshUserInfo(const QString &caller)
{
    runRefresh(caller, {});
}

void BalancingManager::initializeIfNeeded(const QString &caller, bool force, std::function<void()> done)
{
    QString reason;
    // The first matching reason wins, in this order. Example: last initialized 360 s ago with no
    // error gives ">5min" (360 ≥ 300) and refreshes; 240 s ago it skips.
    if (force)
        reason = QStringLiteral(" - force=true");
    else if (!m_lastInitializationDate)
        reason = QStringLiteral(" - never initialized before");
    else if (m_lastTranscriptionHadError)
        reason = QStringLiteral(" - last transcription had error");
    else if (m_lastInitializationDate->secsTo(m_now()) >= kRefreshIntervalSeconds)
        reason = QStringLiteral(" - last init was >5min ago");
    const QString prefix = QStringLiteral("BalancingManager.initializeIfNeeded() - called by ") + caller;
    if (reason.isEmpty()) {
        log(LogLevel::info, prefix + QStringLiteral(" - skipping, not needed"));
        if (done)
            done();
        return;
    }
    log(LogLevel::info, prefix + reason);
    // The completion may run after the manager is gone, so it checks the QPointer before touching
    // members; done runs either way.
    QPointer<BalancingManager> self(this);
    runRefresh(QStringLiteral("BalancingManager.initializeIfNeeded(") + caller + QLatin1Char(')'),
               [self, done = std::move(done)](const std::optional<QString> &) {
                   if (self) {
                       // The refresh's error argument is ignored, so a failed refresh still stamps
                       // the initialization date and clears the error flag.
                       self->m_lastInitializationDate = self->m_now();
                       self->m_lastTranscriptionHadError = false;
                       log(LogLevel::info,
                           QStringLiteral("BalancingManager.initializeIfNeeded() - initialization completed"));
                   }
                   if (done)
                       done();
               });
}

BackendBalancerPtr BalancingManager::select(const BackendBalancerPtr &skip, const QSet<QString> &tried)
{
    QStringList entries;
    for (const BackendBalancerPtr &record : m_balancers)
        entries.append(QLatin1Char('\'') + record->name + QStringLiteral("' (") +
                       (record->isOnline ? QStringLiteral("online") : QStringLiteral("offline")) + QLatin1Char(')'));
    log(LogLevel::info, QStringLiteral("BalancingManager.getEndpoint() - balancers: [") +
                            entries.join(QStringLiteral(", ")) + QLatin1Char(']'));
    if (skip)
        log(LogLevel::warning, QStringLiteral("BalancingManager.getEndpoint() - skipBalancer: ") + skip->name);
    if (!tried.isEmpty()) {
        QStringList names;
        for (const BackendBalancerPtr &record : m_balancers)
            if (tried.contains(record->uuid))
                names.append(record->name);
        log(LogLevel::warning, QStringLiteral("BalancingManager.getEndpoint() - already tried: [") +
                                   names.join(QStringLiteral(", ")) + QLatin1Char(']'));
    }
    // A list at least 300 s old starts a refresh without waiting for it; this pass still selects
    // from the current list.
    if (m_lastRefreshDate.secsTo(m_now()) >= kRefreshIntervalSeconds)
        runRefresh(QStringLiteral("BalancingManager.getEndpoint()"), {});
    for (const BackendBalancerPtr &record : m_balancers) {
        // Servers are excluded by online mark, by uuid against skip and by uuid against tried; the
        // first remaining one in list order is returned.
        if (!record->isOnline || (skip && record->uuid == skip->uuid) || tried.contains(record->uuid))
            continue;
        log(LogLevel::info, QStringLiteral("BalancingManager.getEndpoint() - returning balancer (") +
                                positionOf(m_balancers, record) + QStringLiteral("): ") + record->name +
                                QStringLiteral(": ") + record->url + QStringLiteral(" (") + record->uuid +
                                QLatin1Char(')'));
        return record;
    }
    return nullptr;
}

void BalancingManager::getEndpoint(const BackendBalancerPtr &skip, EndpointDone done)
{
    findEndpoint(skip, {}, std::move(done));
}

void BalancingManager::getUntriedEndpoint(const QSet<QString> &tried, EndpointDone done)
{
    findEndpoint(nullptr, tried, std::move(done));
}

void BalancingManager::findEndpoint(const BackendBalancerPtr &skip, const QSet<QString> &tried, EndpointDone done)
{
    // With no network, done gets none at once and no refresh is started.
    if (!internetAvailable()) {
        log(LogLevel::error, QStringLiteral("BalancingManager.getEndpoint() - error: ") +
                                 errorDescription(ODLLocalizedError::networkError));
        done(nullptr);
        return;
    }
    if (BackendBalancerPtr record = select(skip, tried)) {
        done(std::move(record));
        return;
    }
    QPointer<BalancingManager> self(this);
    // Reached only when the first pass found nothing; done is held until the refresh answers.
    runRefresh(QStringLiteral("BalanceManager.getEndpoint()"),
               [self, tried, done = std::move(done)](const std::optional<QString> &error) {
                   if (error) {
                       // Without a fresh list the second pass could only hand back what the caller passed over.
                       log(LogLevel::error, QStringLiteral("getEndpoint() - error: ") + *error);
                       done(nullptr);
                       return;
                   }
                   // The network state is checked again because it can change while the refresh
                   // runs.
                   if (!self || !self->internetAvailable()) {
                       done(nullptr);
                       return;
                   }
                   // The second pass never refreshes again; servers tried by the request stay passed over.
                   done(self->select(nullptr, tried));
               });
}

void BalancingManager::resetAllServersToOnline()
{
    log(LogLevel::warning, QStringLiteral("BalancingManager.resetAllServersToOnline() - resetting all ") +
                               QString::number(m_balancers.size()) + QStringLiteral(" servers to online"));
    // Clearing every offline mark gives the next request the whole list again.
    for (const BackendBalancerPtr &record : m_balancers)
        record->isOnline = true;
    // Setting the flag makes the next initializeIfNeeded refresh even if the last initialization
    // was recent.
    m_lastTranscriptionHadError = true;
}
