#include "core/LogManager.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int g_signalFds[2] = {-1, -1};

void onTerminate(int)
{
    const char c = 1;
    [[maybe_unused]] const auto n = ::write(g_signalFds[0], &c, 1);
}

QIcon idleIcon()
{
    QPixmap pixmap(64, 64);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0x33, 0x66, 0xcc));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(4, 4, 56, 56);
    return QIcon(pixmap);
}
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Ordella"));
    QApplication::setApplicationName(QStringLiteral("Ordella"));
    QApplication::setQuitOnLastWindowClosed(false);
    LogManager::shared().log(LogLevel::info, QStringLiteral("main() - Ordella started"));

    // SIGTERM/SIGINT end the event loop so that everything shuts down in order.
    ::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalFds);
    QSocketNotifier notifier(g_signalFds[1], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, [] { QApplication::quit(); });
    std::signal(SIGTERM, onTerminate);
    std::signal(SIGINT, onTerminate);

    QSystemTrayIcon tray(idleIcon());
    tray.setToolTip(QStringLiteral("Ordella"));
    tray.show();
    const int status = QApplication::exec();
    LogManager::shared().log(LogLevel::info, QStringLiteral("main() - Ordella quitting"));
    LogManager::shared().flush();
    return status;
}
