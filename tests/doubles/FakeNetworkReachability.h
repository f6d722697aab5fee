#pragma once

#include "platform/NetworkReachability.h"

#include <QTimer>

// A network the test connects and disconnects by hand; `available` false plays a machine with no source.
// The one look at launch answers what the network is at that moment (unknown without a source).
class FakeNetworkReachability : public NetworkReachability {
    Q_OBJECT

public:
    explicit FakeNetworkReachability(bool available = true, QObject *parent = nullptr)
        : NetworkReachability(parent), m_available(available)
    {
    }

    void readOnce() override
    {
        ++m_readings;
        QTimer::singleShot(0, this, [this] {
            emit readingTaken(!m_available ? Reading::unknown
                                           : (m_satisfied ? Reading::satisfied : Reading::unsatisfied));
        });
    }
    bool start() override
    {
        m_started = true;
        return m_available;
    }
    bool isSatisfied() const override { return m_satisfied; }
    bool started() const { return m_started; }
    int readings() const { return m_readings; }

    void setSatisfied(bool satisfied)
    {
        m_satisfied = satisfied;
        emit satisfiedChanged(satisfied);
    }

private:
    bool m_available;
    bool m_started = false;
    int m_readings = 0;
    bool m_satisfied = true;
};
