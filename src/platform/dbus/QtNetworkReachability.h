#pragma once

#include "platform/NetworkReachability.h"

// Qt's network information: NetworkManager's backend (org.freedesktop.NetworkManager on the system bus)
// when it loads, otherwise any backend that reports reachability. Only a disconnected network counts as
// unsatisfied; an unknown state does not stop a dictation.
class QtNetworkReachability : public NetworkReachability {
    Q_OBJECT

public:
    using NetworkReachability::NetworkReachability;

    bool start() override;
    bool isSatisfied() const override { return m_satisfied; }

private:
    bool m_satisfied = true;
};
