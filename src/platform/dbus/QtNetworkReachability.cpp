#include "platform/dbus/QtNetworkReachability.h"

#include <QNetworkInformation>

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
