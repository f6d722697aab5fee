#include "app/AppDelegate.h"
#include "app/SingleInstance.h"
#include "app/StartupHousekeeping.h"
#include "app/dictation/AppDictation.h"
#include "app/services/AppServicesFactory.h"
#include "audio/RecordingPathHelper.h"
#include "audio/SerialWorker.h"
#include "core/AppConstants.h"
#include "core/LogManager.h"
#include "core/PrivateFiles.h"
#include "core/UserDefaults.h"
#include "core/store/RecordingFolders.h"
#include "ui/main/MainWindow.h"

#include <QApplication>
#include <QDateTime>
#include <QSocketNotifier>

#include <atomic>
#include <csignal>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int g_signalFds[2] = {-1, -1};
std::atomic<int> g_signalsSeen{0}; // lock-free, so safe in a signal handler

// The first signal asks for an orderly quit (a running recording is finished first); a second one,
// when that hangs, ends the process at once.
void onTerminate(int signal)
{
    if (g_signalsSeen.fetch_add(1) > 0)
        ::_exit(128 + signal);
    const char c = char(signal);
    [[maybe_unused]] const auto n = ::write(g_signalFds[0], &c, 1);
}

void installTerminationHandlers()
{
    struct sigaction action {};
    action.sa_handler = onTerminate;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}
} // namespace

int main(int argc, char **argv)
{
    // Transcripts, recordings and logs are the user's alone, from the first file on.
    PrivateFiles::restrictNewFiles();
    const QDateTime sessionStart = QDateTime::currentDateTime();
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Ordella"));
    QApplication::setApplicationName(QStringLiteral("Ordella"));
    QApplication::setApplicationVersion(AppConstants::appVersion());
    QApplication::setDesktopFileName(QStringLiteral("ordella"));
    // The tray icon keeps the application alive when its windows close.
    QApplication::setQuitOnLastWindowClosed(false);

    // SIGTERM/SIGINT/SIGHUP quit as the menu does, so that everything shuts down in order.
    std::unique_ptr<AppDelegate> delegate;
    ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalFds);
    QSocketNotifier notifier(g_signalFds[1], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, [&delegate] {
        char signal = 0;
        [[maybe_unused]] const auto n = ::read(g_signalFds[1], &signal, 1);
        const QString reason = QStringLiteral("signal %1").arg(int(signal));
        if (delegate)
            delegate->requestQuit(reason);
        else
            QApplication::quit();
    });
    installTerminationHandlers();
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
        // The folder in use is remembered now, so its recordings stay known after the user picks another.
        RecordingFolders::remember(UserDefaults::standard(), RecordingPathHelper::recordingsFolderPath());
        StartupHousekeeping::start({AppConstants::appSupportFolder(), RecordingFolders::all(UserDefaults::standard())},
                                   sessionStart);
    });

    const int status = QApplication::exec();
    if (delegate) {
        delegate.reset();
        // A recorder destroyed above finishes its file on the audio worker: let it, while all is alive.
        SerialWorker::audio()->waitUntilIdle(std::chrono::seconds(2));
        LogManager::shared().log(LogLevel::info, QStringLiteral("main() - Ordella quits"));
    }
    LogManager::shared().flush();
    return status;
}
