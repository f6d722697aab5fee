// Test hook for tests/e2e/toast_test.sh: shows real toasts in the desktop session on command,
// before the application shell wires them. Runs only when asked for explicitly:
//
//   ORDELLA_TOAST_DRIVER_CONFIG=<settings folder, kept across runs>
//       ordella_core_alerts_tests --gtest_also_run_disabled_tests --gtest_filter=ToastSessionDriver.DISABLED_Serve
//
// Commands on standard input, one per line:
//   error <text>         AppHelpers::showErrorDialog with a server error carrying <text>, status 503
//   error-never <text>   the same, offering "Never show this again."
//   quit
// Reports on standard output: "ready", "shown <windows>", "closed", "sound <name>", and per card
// "card <x> <y> <w> <h> box <x> <y>" (global coordinates; box -1 -1 without the switch).
#include "core/LogManager.h"
#include "core/alerts/AlertHooks.h"
#include "core/alerts/ErrorAlerts.h"
#include "overlays/ODLToastCenter.h"
#include "overlays/ODLToastView.h"
#include "overlays/ODLToastWindowController.h"

#include <QCheckBox>
#include <QEventLoop>
#include <QSocketNotifier>

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

namespace {

void say(const QString &line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

} // namespace

TEST(ToastSessionDriver, DISABLED_Serve)
{
    const QByteArray config = qgetenv("ORDELLA_TOAST_DRIVER_CONFIG");
    if (config.isEmpty())
        GTEST_SKIP() << "set ORDELLA_TOAST_DRIVER_CONFIG";
    // Before anything reads the settings: they must outlive this process (the never-show list).
    qputenv("XDG_CONFIG_HOME", config);

    ODLToastCenter center;
    QObject::connect(&center, &ODLToastCenter::toastsShown, [&center](int windows) {
        for (const auto &controller : center.odlToastViewControllers()) {
            const QRect frame = controller->window()->frameGeometry();
            QPoint box(-1, -1);
            if (auto *check = controller->card()->findChild<QCheckBox *>())
                box = check->mapToGlobal(QPoint(8, check->height() / 2));
            say(QStringLiteral("card %1 %2 %3 %4 box %5 %6")
                    .arg(frame.x())
                    .arg(frame.y())
                    .arg(frame.width())
                    .arg(frame.height())
                    .arg(box.x())
                    .arg(box.y()));
        }
        say(QStringLiteral("shown %1").arg(windows));
    });
    QObject::connect(&center, &ODLToastCenter::toastsClosed, [] { say(QStringLiteral("closed")); });

    AlertHooks hooks;
    hooks.toastPresenter = [&center]() -> ToastPresenter * { return &center; };
    hooks.soundEnabled = [] { return true; };
    hooks.playSystemSound = [](const QString &name) { say(QStringLiteral("sound ") + name); };
    AppHelpers::installAlertHooks(std::move(hooks));

    QEventLoop loop;
    QByteArray pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[4096];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            loop.quit();
            return;
        }
        pending.append(buffer, n);
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(pending.left(end)).trimmed();
            pending.remove(0, end + 1);
            const QString command = line.section(QLatin1Char(' '), 0, 0);
            const QString text = line.section(QLatin1Char(' '), 1);
            if (command == QLatin1String("quit")) {
                loop.quit();
                return;
            }
            if (command == QLatin1String("error") || command == QLatin1String("error-never")) {
                AppHelpers::showErrorDialog(AlertError::from(ODLStringError{text, std::nullopt}), 503, false,
                                            command == QLatin1String("error-never"));
            }
        }
    });
    say(QStringLiteral("ready"));
    loop.exec();
    center.removeODLToast();
    AppHelpers::installAlertHooks({});
    LogManager::shared().flush();
}
