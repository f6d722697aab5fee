#pragma once

#include <QObject>

#include <memory>

// Whether the computer can reach the internet, and when that changes.
class NetworkReachability : public QObject {
    Q_OBJECT

public:
    // What one look at the network's state found; `unknown` when nothing could tell.
    enum class Reading { unknown, satisfied, unsatisfied };
    Q_ENUM(Reading)

    using QObject::QObject;

    // One look at the state without watching it, cheap enough for the launch. The answer comes later
    // through `readingTaken`, never from inside the call.
    virtual void readOnce() = 0;

    // Starts watching. False when nothing can tell the network's state; the network then counts as available.
    virtual bool start() = 0;
    virtual bool isSatisfied() const = 0;

    // Qt's network information over NetworkManager on the system bus (another Qt backend if that fails).
    static std::unique_ptr<NetworkReachability> createDefault();

signals:
    void readingTaken(NetworkReachability::Reading reading);
    void satisfiedChanged(bool satisfied);
};
