#pragma once

#include "platform/SleepMonitor.h"

#include <QDBusConnection>

// Wake from sleep through logind: org.freedesktop.login1.Manager's PrepareForSleep(false) on the system
// bus. Without that bus (containers, CI) the monitor stays silent; isListening() says whether it hears.
class LogindSleepMonitor : public SleepMonitor {
    Q_OBJECT

public:
    static constexpr auto kService = "org.freedesktop.login1";
    static constexpr auto kPath = "/org/freedesktop/login1";
    static constexpr auto kInterface = "org.freedesktop.login1.Manager";

    explicit LogindSleepMonitor(QDBusConnection bus = QDBusConnection::systemBus(), QObject *parent = nullptr);

    bool isListening() const { return m_listening; }

private slots:
    void onPrepareForSleep(bool start);

private:
    QDBusConnection m_bus;
    bool m_listening = false;
};
