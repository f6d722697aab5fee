#pragma once

#include "platform/PowerSources.h"

#include <QDateTime>
#include <QObject>

#include <memory>
#include <optional>

// Writes the power source and battery level to the log at start-up and at every power-source change.
class PowerSourceMonitor : public QObject {
    Q_OBJECT

public:
    static PowerSourceMonitor &shared();

    // `sources` null: the platform's default (UPower, sysfs fallback) is made when monitoring starts.
    explicit PowerSourceMonitor(std::unique_ptr<PowerSources> sources = {}, QObject *parent = nullptr);

    // Once per process; later calls do nothing.
    void startMonitoring();
    void logCurrentPowerState(const QString &reason);

    std::optional<QDateTime> lastPowerEventDate() const { return m_lastPowerEventDate; }
    std::optional<QString> lastPowerSource() const { return m_lastPowerSource; }

    // "PowerSourceMonitor.logCurrentPowerState() - <reason> — <name>, powerSource=<state>, battery=<level>%".
    static QString describe(const QString &reason, const PowerSourceDescription &description);

private:
    std::unique_ptr<PowerSources> m_sources;
    bool m_started = false;
    std::optional<QDateTime> m_lastPowerEventDate;
    std::optional<QString> m_lastPowerSource;
};
