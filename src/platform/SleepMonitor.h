#pragma once

#include <QObject>

#include <memory>

// Tells when the computer wakes from sleep or hibernation.
class SleepMonitor : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // logind's PrepareForSleep on the system bus; without a system bus it never signals (and logs so).
    static std::unique_ptr<SleepMonitor> createDefault();

signals:
    void didWake();
};
