#pragma once

#include "support/UsabilityWarning.h"

#include <QObject>
#include <QSet>

#include <functional>
#include <optional>

// Keeps the set of missing permissions. checkUsability() asks the probes again; calls within
// 0.33 s of the last check are folded into one trailing check when that time is over.
class UsabilityManager : public QObject {
    Q_OBJECT

public:
    static constexpr double debounceInterval = 0.33;

    struct Probes {
        std::function<bool()> microphoneGranted;    // AppPermissionHelper::micPermissions()
        std::function<bool()> accessibilityGranted; // AppPermissionHelper::isAccesibiltyEnabled(false)
    };
    // Time and delayed calls (tests drive both).
    struct Clock {
        std::function<qint64()> nowMs;
        std::function<void(int delayMs, std::function<void()> call)> callLater;
    };

    // Runs the first check at once.
    explicit UsabilityManager(Probes probes, Clock clock = {}, QObject *parent = nullptr);

    const QSet<UsabilityWarning> &activeWarnings() const { return m_activeWarnings; }
    bool isActive(UsabilityWarning warning) const { return m_activeWarnings.contains(warning); }
    // The active warnings in sort order.
    QList<UsabilityWarning> sortedActiveWarnings() const;
    QString filesMenuRecordingMode() const;

    void checkUsability();

signals:
    // After every insertion or removal, also when the set stays the same.
    void activeWarningsChanged();

private:
    bool isGranted(UsabilityWarning warning) const;
    void setActive(UsabilityWarning warning, bool active);

    Probes m_probes;
    Clock m_clock;
    QSet<UsabilityWarning> m_activeWarnings;
    std::optional<qint64> m_lastCheckedUsabilityMs;
    bool m_trailingCheckPending = false;
};
