/*
 * Keeps the set of active permission warnings by asking probe functions, with calls to
 * checkUsability() debounced. A call within debounceInterval of the last finished check is skipped
 * and schedules a single trailing check just after the quiet time; otherwise each warning except
 * screenCapture is probed, the set is updated and the result is logged. The Clock supplies the
 * current time and delayed calls, defaulting to wall-clock milliseconds and a single-shot timer.
 * activeWarningsChanged is emitted after every setActive(), so each check emits once for every
 * warning it probes.
 */
#include "support/UsabilityManager.h"

#include "core/LogManager.h"
#include "core/UserDefaults.h"

#include <QDateTime>
#include <QStringList>
#include <QTimer>

namespace {
void log(LogLevel level, const QString &text)
{
    LogManager::shared().log(level, text);
}

QString describe(const QList<UsabilityWarning> &warnings)
{
    QStringList names;
    for (const UsabilityWarning warning : warnings) {
        switch (warning) {
        case UsabilityWarning::microphone:
            names.append(QStringLiteral("microphone"));
            break;
        case UsabilityWarning::accessibility:
            names.append(QStringLiteral("accessibility"));
            break;
        case UsabilityWarning::screenCapture:
            names.append(QStringLiteral("screenCapture"));
            break;
        }
    }
    // E.g. microphone and accessibility give "[microphone, accessibility]"; an empty list gives
    // "[]".
    return u'[' + names.join(QStringLiteral(", ")) + u']';
}
} // namespace

UsabilityManager::UsabilityManager(Probes probes, Clock clock, QObject *parent)
    : QObject(parent), m_probes(std::move(probes)), m_clock(std::move(clock))
{
    if (!m_clock.nowMs)
        m_clock.nowMs = [] { return QDateTime::currentMSecsSinceEpoch(); };
    if (!m_clock.callLater)
        m_clock.callLater = [this](int delayMs, std::function<void()> call) {
            QTimer::singleShot(delayMs, this, std::move(call));
        };
    // Signals emitted by this first check reach no receiver connected later; a view built
    // afterwards reads the current state itself, as UsabilityBannerView::rebuild() does.
    checkUsability();
}

QList<UsabilityWarning> UsabilityManager::sortedActiveWarnings() const
{
    QList<UsabilityWarning> sorted;
    // The order comes from allCases(), because a QSet keeps no order.
    for (const UsabilityWarning warning : UsabilityWarnings::allCases())
        if (m_activeWarnings.contains(warning))
            sorted.append(warning);
    return sorted;
}

QString UsabilityManager::filesMenuRecordingMode() const
{
    const QString stored = UserDefaults::standard().stringValue(QStringLiteral("filesMenuRecordingMode"));
    // An unset or empty stored value reads as "microphoneOnly".
    return stored.isEmpty() ? QStringLiteral("microphoneOnly") : stored;
}

void UsabilityManager::checkUsability()
{
    const qint64 now = m_clock.nowMs();
    // 0.33 s becomes 330 ms, truncated.
    const qint64 debounceMs = qint64(debounceInterval * 1000.0);
    // The first call has no timestamp and always runs; a call exactly 330 ms after the last check
    // is still skipped.
    if (m_lastCheckedUsabilityMs && now - *m_lastCheckedUsabilityMs <= debounceMs) {
        log(LogLevel::info, QStringLiteral("checkUsability() - skipped, already checked within the last 0.33 seconds"));
        // The skipped call may carry news (a permission just changed): one check follows the quiet time.
        if (!m_trailingCheckPending) {
            m_trailingCheckPending = true;
            // The trailing check lands 1 ms past the quiet time: last check at 1000 and now 1100
            // give a delay of 231, firing at 1331, when 331 > 330 lets it run.
            const int delay = int(*m_lastCheckedUsabilityMs + debounceMs + 1 - now);
            m_clock.callLater(delay, [this] {
                // Cleared before checking, so a skip in a later quiet time can schedule a trailing
                // check again.
                m_trailingCheckPending = false;
                checkUsability();
            });
        }
        return;
    }

    QList<UsabilityWarning> toCheck = UsabilityWarnings::allCases();
    log(LogLevel::info, QStringLiteral("UsabilityManager.checkUsability() - warningsToCheck: ") + describe(toCheck));
    log(LogLevel::info,
        QStringLiteral("UsabilityManager.checkUsability() - filesMenuRecordingMode: ") + filesMenuRecordingMode());
    // The Files window shows its own notice for screen and system audio recording.
    toCheck.removeAll(UsabilityWarning::screenCapture);

    for (const UsabilityWarning warning : toCheck) {
        // A warning whose probe is missing counts as not granted and becomes active.
        if (isGranted(warning)) {
            setActive(warning, false);
        } else {
            setActive(warning, true);
            log(LogLevel::warning,
                QStringLiteral("checkUsability() - added warning: ") + UsabilityWarnings::title(warning));
        }
    }

    QStringList titles;
    for (const UsabilityWarning warning : sortedActiveWarnings())
        titles.append(u'"' + UsabilityWarnings::title(warning) + u'"');
    log(LogLevel::info, QStringLiteral("checkUsability() - checks finished, active warnings: [") +
                            titles.join(QStringLiteral(", ")) + u']');
    // The time is read after the probes, so the quiet time counts from the end of the check.
    m_lastCheckedUsabilityMs = m_clock.nowMs();
}

bool UsabilityManager::isGranted(UsabilityWarning warning) const
{
    switch (warning) {
    case UsabilityWarning::microphone:
        return m_probes.microphoneGranted && m_probes.microphoneGranted();
    case UsabilityWarning::accessibility:
        return m_probes.accessibilityGranted && m_probes.accessibilityGranted();
    case UsabilityWarning::screenCapture:
        // Screen capture is never reported as missing by this manager.
        return true;
    }
    // Reached only for a value outside the enum; such a value counts as granted.
    return true;
}

void UsabilityManager::setActive(UsabilityWarning warning, bool active)
{
    if (active)
        m_activeWarnings.insert(warning);
    else
        m_activeWarnings.remove(warning);
    // Emitted even when the set did not change, e.g. removing a warning that was not active.
    emit activeWarningsChanged();
}
