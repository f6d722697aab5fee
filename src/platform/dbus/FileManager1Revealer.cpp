#include "platform/dbus/FileManager1Revealer.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace {
constexpr int kReplyTimeoutMs = 5000;
}

FileManager1Revealer::FileManager1Revealer(FolderOpener openFolder, std::optional<QDBusConnection> bus)
    : m_openFolder(std::move(openFolder)), m_bus(std::move(bus))
{
    if (!m_openFolder) {
        m_openFolder = [](const QString &folderPath) { QDesktopServices::openUrl(QUrl::fromLocalFile(folderPath)); };
    }
}

void FileManager1Revealer::revealFile(const QString &absolutePath)
{
    const QString folder = QFileInfo(absolutePath).absolutePath();
    QDBusConnection bus = m_bus ? *m_bus : QDBusConnection::sessionBus();
    if (!bus.isConnected() || !QCoreApplication::instance()) {
        m_openFolder(folder);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(absolutePath).toString()} << QString();
    // The reply comes later on the event loop; the watcher lives until then.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kReplyTimeoutMs), QCoreApplication::instance());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [watcher, folder, openFolder = m_openFolder] {
                         if (watcher->isError())
                             openFolder(folder);
                         watcher->deleteLater();
                     });
}
