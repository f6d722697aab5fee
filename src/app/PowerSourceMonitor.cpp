/*
 * Logs the power source and battery level through a PowerSources backend, once at start-up and
 * again on each changed signal. startMonitoring() creates the default backend if none was passed
 * in, connects the changed signal and logs the initial state. Each reading arrives asynchronously
 * in a callback that records the last state and logs the line built by describe().
 */
#include "app/PowerSourceMonitor.h"

#include "core/LogManager.h"

#include <QCoreApplication>
#include <QPointer>

PowerSourceMonitor &PowerSourceMonitor::shared()
{
    // Created on first use with no backend and parented to the application object that exists at
    // that moment.
    static PowerSourceMonitor *instance = new PowerSourceMonitor({}, QCoreApplication::instance());
    return *instance;
}

PowerSourceMonitor::PowerSourceMonitor(std::unique_ptr<PowerSources> sources, QObject *parent)
    : QObject(parent), m_sources(std::move(sources))
{
}

void PowerSourceMonitor::startMonitoring()
{
    if (m_started)
        return;
    // A backend passed in is kept; only a null one is replaced by the default.
    if (!m_sources)
        m_sources = PowerSources::createDefault();
    // m_started stays false on this path, so a later call tries to create the backend again.
    if (!m_sources) {
        LogManager::shared().log(
            LogLevel::error, QStringLiteral("PowerSourceMonitor.startMonitoring() - failed to create run loop source"));
        return;
    }
    m_started = true;
    connect(m_sources.get(), &PowerSources::changed, this, [this] {
        m_lastPowerEventDate = QDateTime::currentDateTime();
        logCurrentPowerState(QStringLiteral("⚡️ Power source changed"));
    });
    LogManager::shared().log(LogLevel::info, QStringLiteral("PowerSourceMonitor.startMonitoring() - started"));
    logCurrentPowerState(QStringLiteral("🔋 Initial power state at startup"));
}

void PowerSourceMonitor::logCurrentPowerState(const QString &reason)
{
    if (!m_sources) {
        LogManager::shared().log(
            LogLevel::warning,
            QStringLiteral("PowerSourceMonitor.logCurrentPowerState() - unable to read power source info"));
        return;
    }
    // The reading may arrive after this monitor is gone; the QPointer makes the callback do
    // nothing then.
    QPointer<PowerSourceMonitor> self(this);
    m_sources->readFirstPowerSource([self, reason](std::optional<PowerSourceDescription> description) {
        if (!self)
            return;
        if (!description) {
            LogManager::shared().log(
                LogLevel::warning,
                QStringLiteral("PowerSourceMonitor.logCurrentPowerState() - unable to read power source info"));
            return;
        }
        self->m_lastPowerSource = description->state;
        LogManager::shared().log(LogLevel::info, describe(reason, *description));
    });
}

QString PowerSourceMonitor::describe(const QString &reason, const PowerSourceDescription &description)
{
    const QString state = description.state.isEmpty() ? QStringLiteral("unknown") : description.state;
    const QString name = description.name.isEmpty() ? QStringLiteral("unknown") : description.name;
    const qint64 current = description.currentCapacity.value_or(-1);
    qint64 level = -1;
    if (description.maxCapacity && *description.maxCapacity > 0)
        level = qint64(double(current) / double(*description.maxCapacity) * 100.0);
    return QStringLiteral("PowerSourceMonitor.logCurrentPowerState() - ") + reason + QStringLiteral(" — ") + name +
           QStringLiteral(", powerSource=") + state + QStringLiteral(", battery=") + QString::number(level) +
           QStringLiteral("%");
}
