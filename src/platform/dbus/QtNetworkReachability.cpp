#include "platform/dbus/QtNetworkReachability.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QNetworkInformation>
#include <QTimer>

namespace {

constexpr auto kService = "org.freedesktop.NetworkManager";
constexpr auto kPath = "/org/freedesktop/NetworkManager";
constexpr auto kPropertiesInterface = "org.freedesktop.DBus.Properties";
// A NetworkManager that does not answer in this time is taken as none.
constexpr int kReadTimeoutMs = 2000;

} // namespace

QtNetworkReachability::QtNetworkReachability(QObject *parent) : NetworkReachability(parent) {}

QtNetworkReachability::QtNetworkReachability(QDBusConnection bus, QObject *parent)
    : NetworkReachability(parent), m_bus(std::move(bus))
{
}

QtNetworkReachability::~QtNetworkReachability() = default;

NetworkReachability::Reading QtNetworkReachability::readingOfState(uint state)
{
    switch (state) {
    case 10: // asleep
    case 20: // disconnected
    case 30: // disconnecting
        return Reading::unsatisfied;
    case 40: // connecting
    case 50: // connected, local only
    case 60: // connected to a site
    case 70: // connected globally
        return Reading::satisfied;
    default:
        return Reading::unknown;
    }
}

QDBusConnection &QtNetworkReachability::bus()
{
    if (!m_bus)
        m_bus = QDBusConnection::systemBus();
    return *m_bus;
}

void QtNetworkReachability::readState(std::function<void(std::optional<uint>)> done)
{
    if (!bus().isConnected()) {
        QTimer::singleShot(0, this, [done = std::move(done)] { done(std::nullopt); });
        return;
    }
    QDBusMessage get = QDBusMessage::createMethodCall(QLatin1String(kService), QLatin1String(kPath),
                                                      QLatin1String(kPropertiesInterface), QStringLiteral("Get"));
    get << QLatin1String(kService) << QStringLiteral("State");
    auto *watcher = new QDBusPendingCallWatcher(bus().asyncCall(get, kReadTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [done = std::move(done)](QDBusPendingCallWatcher *call) {
        call->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *call;
        bool ok = false;
        const uint state = reply.isError() ? 0 : reply.value().variant().toUInt(&ok);
        done(ok ? std::optional<uint>(state) : std::nullopt);
    });
}

void QtNetworkReachability::readOnce()
{
    readState([this](std::optional<uint> state) {
        const Reading reading = state ? readingOfState(*state) : Reading::unknown;
        // Until the monitor has its own answer, the look at launch is what is known.
        if (!m_started && reading != Reading::unknown)
            m_satisfied = reading == Reading::satisfied;
        emit readingTaken(reading);
    });
}

bool QtNetworkReachability::start()
{
    if (std::exchange(m_started, true))
        return true;
    if (!bus().isConnected())
        return startQtBackend();
    // Watching before the first read, so that no change falls between the two.
    watchNetworkManager();
    readState([this](std::optional<uint> state) {
        if (state) {
            apply(readingOfState(*state) != Reading::unsatisfied);
            return;
        }
        // No NetworkManager on this bus: another backend, or nothing can tell and the network counts as available.
        bus().disconnect(QLatin1String(kService), QLatin1String(kPath), QLatin1String(kPropertiesInterface),
                         QStringLiteral("PropertiesChanged"), this,
                         SLOT(onPropertiesChanged(QString, QVariantMap, QStringList)));
        m_ownerWatcher.reset();
        if (!startQtBackend())
            apply(true);
    });
    return true;
}

void QtNetworkReachability::watchNetworkManager()
{
    bus().connect(QLatin1String(kService), QLatin1String(kPath), QLatin1String(kPropertiesInterface),
                  QStringLiteral("PropertiesChanged"), this,
                  SLOT(onPropertiesChanged(QString, QVariantMap, QStringList)));
    // NetworkManager restarted reads its state again; NetworkManager gone can no longer tell.
    m_ownerWatcher =
        std::make_unique<QDBusServiceWatcher>(QLatin1String(kService), bus(), QDBusServiceWatcher::WatchForOwnerChange);
    connect(m_ownerWatcher.get(), &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString &, const QString &, const QString &newOwner) {
                if (newOwner.isEmpty()) {
                    apply(true);
                    return;
                }
                readState([this](std::optional<uint> state) {
                    apply(!state || readingOfState(*state) != Reading::unsatisfied);
                });
            });
}

void QtNetworkReachability::onPropertiesChanged(const QString &interface, const QVariantMap &changed,
                                                const QStringList &)
{
    const auto state = changed.constFind(QStringLiteral("State"));
    if (interface != QLatin1String(kService) || state == changed.constEnd())
        return;
    bool ok = false;
    const uint number = state->toUInt(&ok);
    if (ok)
        apply(readingOfState(number) != Reading::unsatisfied);
}

bool QtNetworkReachability::startQtBackend()
{
    // The backend is chosen once per process.
    if (!QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
        return false;
    QNetworkInformation *info = QNetworkInformation::instance();
    if (!info)
        return false;
    const auto satisfied = [](QNetworkInformation::Reachability reachability) {
        return reachability != QNetworkInformation::Reachability::Disconnected;
    };
    connect(info, &QNetworkInformation::reachabilityChanged, this,
            [this, satisfied](QNetworkInformation::Reachability reachability) { apply(satisfied(reachability)); });
    apply(satisfied(info->reachability()));
    return true;
}

void QtNetworkReachability::apply(bool satisfied)
{
    if (satisfied == m_satisfied)
        return;
    m_satisfied = satisfied;
    emit satisfiedChanged(satisfied);
}

std::unique_ptr<NetworkReachability> NetworkReachability::createDefault()
{
    return std::make_unique<QtNetworkReachability>();
}
