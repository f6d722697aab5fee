#pragma once

#include "platform/NetworkReachability.h"

#include <QDBusConnection>

// Qt's network information: NetworkManager's backend (org.freedesktop.NetworkManager on the system bus)
// when it loads, otherwise any backend that reports reachability. Only a disconnected network counts as
// unsatisfied; an unknown state does not stop a dictation. The one look at launch asks NetworkManager
// directly, without loading Qt's backend.
class QtNetworkReachability : public NetworkReachability {
    Q_OBJECT

public:
    explicit QtNetworkReachability(QDBusConnection bus = QDBusConnection::systemBus(), QObject *parent = nullptr);

    void readOnce() override;
    bool start() override;
    bool isSatisfied() const override { return m_satisfied; }

    // NetworkManager's NMState number as a reading, as Qt's backend judges it later: disconnected and
    // disconnecting are unsatisfied, connecting and every connected state satisfied, anything else unknown.
    static Reading readingOfState(uint state);

private:
    QDBusConnection m_bus;
    bool m_satisfied = true;
};
