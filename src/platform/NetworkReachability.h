#pragma once

#include <QObject>

#include <memory>

// Whether the computer can reach the internet, and when that changes.
class NetworkReachability : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Starts watching. False when nothing can tell the network's state; the network then counts as available.
    virtual bool start() = 0;
    virtual bool isSatisfied() const = 0;

    // Qt's network information over NetworkManager on the system bus (another Qt backend if that fails).
    static std::unique_ptr<NetworkReachability> createDefault();

signals:
    void satisfiedChanged(bool satisfied);
};
