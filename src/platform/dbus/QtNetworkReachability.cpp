#include "platform/dbus/QtNetworkReachability.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QNetworkInformation>
#include <QTimer>

namespace {

constexpr auto kService = "org.freedesktop.NetworkManager";
constexpr auto kPath = "/org/freedesktop/NetworkManager";
// A NetworkManager that does not answer in this time is taken as none.
constexpr int kReadTimeoutMs = 2000;

} // namespace

QtNetworkReachability::QtNetworkReachability(QDBusConnection bus, QObject *parent)
    : NetworkReachability(parent), m_bus(std::move(bus))
{
}

NetworkReachability::Reading QtNetworkReachability::readingOfState(uint state)
{
    switch (state) {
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

void QtNetworkReachability::readOnce()
{
    if (!m_bus.isConnected()) {
        QTimer::singleShot(0, this, [this] { emit readingTaken(Reading::unknown); });
        return;
    }
    QDBusMessage get =
        QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                       QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QString::fromLatin1(kService) << QStringLiteral("State");
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(get, kReadTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
        call->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *call;
        bool ok = false;
        const uint state = reply.isError() ? 0 : reply.value().variant().toUInt(&ok);
        emit readingTaken(ok ? readingOfState(state) : Reading::unknown);
    });
}

bool QtNetworkReachability::start()
{
    // The backend is chosen once per process; NetworkManager's first, since it answers for the whole machine.
    if (!QNetworkInformation::loadBackendByName(u"networkmanager") &&
        !QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
        return false;
    QNetworkInformation *info = QNetworkInformation::instance();
    if (!info)
        return false;
    const auto apply = [this](QNetworkInformation::Reachability reachability) {
        const bool satisfied = reachability != QNetworkInformation::Reachability::Disconnected;
        if (satisfied == m_satisfied)
            return;
        m_satisfied = satisfied;
        emit satisfiedChanged(satisfied);
    };
    connect(info, &QNetworkInformation::reachabilityChanged, this, apply);
    m_satisfied = info->reachability() != QNetworkInformation::Reachability::Disconnected;
    return true;
}

std::unique_ptr<NetworkReachability> NetworkReachability::createDefault()
{
    return std::make_unique<QtNetworkReachability>();
}
