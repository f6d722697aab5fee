#include "platform/dbus/LogindSleepMonitor.h"

LogindSleepMonitor::LogindSleepMonitor(QDBusConnection bus, QObject *parent)
    : SleepMonitor(parent), m_bus(std::move(bus))
{
    if (!m_bus.isConnected())
        return;
    m_listening =
        m_bus.connect(QString::fromLatin1(kService), QString::fromLatin1(kPath), QString::fromLatin1(kInterface),
                      QStringLiteral("PrepareForSleep"), this, SLOT(onPrepareForSleep(bool)));
}

void LogindSleepMonitor::onPrepareForSleep(bool start)
{
    // true: going to sleep now; false: just woke up.
    if (!start)
        emit didWake();
}

std::unique_ptr<SleepMonitor> SleepMonitor::createDefault()
{
    return std::make_unique<LogindSleepMonitor>();
}
