#pragma once

#include "platform/NetworkReachability.h"

// A network the test connects and disconnects by hand; `available` false plays a machine with no source.
class FakeNetworkReachability : public NetworkReachability {
    Q_OBJECT

public:
    explicit FakeNetworkReachability(bool available = true, QObject *parent = nullptr)
        : NetworkReachability(parent), m_available(available)
    {
    }

    bool start() override
    {
        m_started = true;
        return m_available;
    }
    bool isSatisfied() const override { return m_satisfied; }
    bool started() const { return m_started; }

    void setSatisfied(bool satisfied)
    {
        m_satisfied = satisfied;
        emit satisfiedChanged(satisfied);
    }

private:
    bool m_available;
    bool m_started = false;
    bool m_satisfied = true;
};
