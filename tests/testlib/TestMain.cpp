#include "testlib/TestEnvironment.h"

#include <QApplication>
#include <gtest/gtest.h>

// Every test binary runs with its own HOME and XDG folders, so settings, logs and the store
// never touch the developer's own, and with a QApplication so widgets and timers work.
int main(int argc, char **argv)
{
    TestEnvironment::isolateHome();
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Ordella"));
    QApplication::setApplicationName(QStringLiteral("Ordella"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
