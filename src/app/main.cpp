#include "app/AppDelegate.h"
#include "app/SingleInstance.h"
#include "app/dictation/AppDictation.h"
#include "app/services/AppServicesFactory.h"
#include "core/AppConstants.h"
#include "core/LogManager.h"
#include "ui/main/MainWindow.h"

#include <QApplication>
#include <QSocketNotifier>

#include <csignal>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int g_signalFds[2] = {-1, -1};

void onTerminate(int)
{
    const char c = 1;
    [[maybe_unused]] const auto n = ::write(g_signalFds[0], &c, 1);
}
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Ordella"));
    QApplication::setApplicationName(QStringLiteral("Ordella"));
    QApplication::setApplicationVersion(AppConstants::appVersion());
    QApplication::setDesktopFileName(QStringLiteral("ordella"));
    // The tray icon keeps the application alive when its windows close.
    QApplication::setQuitOnLastWindowClosed(false);

    // SIGTERM/SIGINT end the event loop so that everything shuts down in order.
    ::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalFds);
    QSocketNotifier notifier(g_signalFds[1], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, [] { QApplication::quit(); });
    std::signal(SIGTERM, onTerminate);
    std::signal(SIGINT, onTerminate);

    std::unique_ptr<AppDelegate> delegate;
    SingleInstance instance(SingleInstance::defaultServerName());
    instance.start([&](bool isPrimary) {
        if (!isPrimary) {
            // Another Ordella runs in this session: it brings its window forward, this one leaves.
            LogManager::shared().log(LogLevel::info,
                                     QStringLiteral("main() - Ordella already runs, asked it to reopen"));
            QApplication::exit(0);
            return;
        }
        LogManager::shared().log(LogLevel::info, QStringLiteral("main() - starting ") +
                                                     AppConstants::appNameWithVersion() + QStringLiteral(", pid ") +
                                                     QString::number(::getpid()));
        delegate = std::make_unique<AppDelegate>(makeAppServices());
        // The dictation flow on the real subsystems, owned by the delegate.
        auto *dictation = new AppDictation(*delegate, delegate.get());
        dictation->install();
        QObject::connect(&instance, &SingleInstance::reopenRequested, delegate.get(), [d = delegate.get()] {
            d->applicationShouldHandleReopen(d->mainWindow() && d->mainWindow()->isVisible());
        });
        delegate->applicationDidFinishLaunching();
    });

    const int status = QApplication::exec();
    if (delegate) {
        delegate.reset();
        LogManager::shared().log(LogLevel::info, QStringLiteral("main() - Ordella quits"));
    }
    LogManager::shared().flush();
    return status;
}
