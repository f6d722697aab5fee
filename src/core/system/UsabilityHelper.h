#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

// Warns when a running application claims a global key that one of the user's shortcuts uses
// alone. The application checked for is the keyboard-layout switcher xneur (or its GUI, gxneur),
// whose default hot key is the right Alt key.
class UsabilityHelper {
public:
    UsabilityHelper() = delete;

    // Process names of the colliding application, compared exactly.
    static const QStringList &collidingProcessNames();

    // Key code (right Alt = 61) to the warning text, built afresh for each check.
    static QMap<quint16, QString> collidingHotkeys();

    // Logs and, on a collision, shows the warning through AppHelpers::showErrorDialog with
    // "Never show this again." offered. Main thread, once at start-up.
    static void checkForIncompatibilities();
};
