/*
 * Checks once whether a known conflicting application is running and, if it is, whether any key it
 * claims is in the set returned by AppHelpers::keysSetHook. The check stops early when no
 * running-applications service exists, when no colliding process is found, or when the hook is
 * unset or returns nothing. Every colliding key is logged. A dialog is shown only for keys in the
 * user's set, one dialog for each matching key.
 */
#include "core/system/UsabilityHelper.h"

#include "core/AppConstants.h"
#include "core/Localization.h"
#include "core/LogManager.h"
#include "core/ODLStringError.h"
#include "core/alerts/ErrorAlerts.h"
#include "core/system/SystemServices.h"
#include "platform/RunningApplications.h"

#include <QStringList>

namespace {
// The only entry in collidingHotkeys(). It is compared against the codes in the set from
// keysSetHook.
constexpr quint16 kRightAltKeyCode = 61;
const QString kCollidingAppName = QStringLiteral("X Neural Switcher");

// std::set iterates in ascending order. For example, {61, 3} is logged as "[3, 61]", and an empty
// set as "[]".
QString describe(const std::set<quint16> &keys)
{
    QStringList parts;
    for (const quint16 key : keys)
        parts.append(QString::number(key));
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}
} // namespace

const QStringList &UsabilityHelper::collidingProcessNames()
{
    static const QStringList names{QStringLiteral("xneur"), QStringLiteral("gxneur")};
    return names;
}

QMap<quint16, QString> UsabilityHelper::collidingHotkeys()
{
    // The name goes in after translation, so translators keep the placeholder.
    return {{kRightAltKeyCode,
             localized("Warning: possible collision between used hotkey 'Right Alt' and the default hotkey for an app "
                       "you are running, '%1'...",
                       "Error shown to user.")
                 .arg(kCollidingAppName)}};
}

void UsabilityHelper::checkForIncompatibilities()
{
    // Without the running-applications service there is nothing to check, and nothing is logged.
    const auto running = AppHelpers::runningApplications();
    if (!running)
        return;
    const QStringList processes = running->processNames();
    QString hit;
    // The first name, in list order, that appears in the process list wins. The match is exact and
    // case-sensitive.
    for (const QString &name : collidingProcessNames()) {
        if (processes.contains(name, Qt::CaseSensitive)) {
            hit = name;
            break;
        }
    }
    if (hit.isEmpty())
        return;
    LogManager::shared().log(LogLevel::warning,
                             QStringLiteral("checkForIncompatibilities() - hit: %1 is running").arg(hit));

    const auto keysSetHook = AppHelpers::keysSetHook();
    // An unset hook and a hook that returns nothing both end the check right after the hit is
    // logged.
    const std::optional<std::set<quint16>> keysSet = keysSetHook ? keysSetHook() : std::nullopt;
    if (!keysSet)
        return;
    LogManager::shared().log(LogLevel::info,
                             QStringLiteral("checkForIncompatibilities() - keysSet: ") + describe(*keysSet));

    const auto hotkeys = collidingHotkeys();
    // Each colliding key is logged even when the user's set lacks it. Only keys in the set go on
    // to the dialog.
    for (auto it = hotkeys.cbegin(); it != hotkeys.cend(); ++it) {
        LogManager::shared().log(LogLevel::warning,
                                 QStringLiteral("checkForIncompatibilities() - collidingHotkey: %1").arg(it.key()));
        if (!keysSet->contains(it.key()))
            continue;
        LogManager::shared().log(
            LogLevel::warning,
            QStringLiteral("checkForIncompatibilities() - hit: %1 is using hotkey %2 too!").arg(hit).arg(it.key()));
        // The translated warning, a blank line, and then the shared compatibility advice.
        const QString message = it.value() + QStringLiteral("\n\n") + AppConstants::localizedCompatibilityAdvice();
        const AlertError error = AlertError::from(ODLStringError{message, std::nullopt});
        LogManager::shared().log(LogLevel::warning,
                                 QStringLiteral("checkForIncompatibilities() - ") + error.localizedDescription);
        AppHelpers::showErrorDialog(error, std::nullopt, true, true);
    }
}
