#include "app/LoginItemHelper.h"

#include "core/LogManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace {
constexpr auto kAutostartFileName = "ordella.desktop";

// Exec= arguments are quoted when they hold anything but plain characters (desktop entry spec).
QString quotedExecArgument(const QString &argument)
{
    static const QString kReserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    bool needsQuotes = argument.isEmpty();
    for (const QChar c : argument)
        needsQuotes = needsQuotes || kReserved.contains(c);
    if (!needsQuotes)
        return QString(argument).replace(u'%', QStringLiteral("%%"));
    QString escaped;
    for (const QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            escaped += u'\\';
        escaped += c;
    }
    // The desktop file reader unescapes backslashes once more before the Exec parser sees them.
    escaped.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
    escaped.replace(u'%', QStringLiteral("%%"));
    return u'"' + escaped + u'"';
}
} // namespace

QString LoginItemHelper::autostartFilePath()
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return config + QStringLiteral("/autostart/") + QLatin1String(kAutostartFileName);
}

QByteArray LoginItemHelper::desktopEntry(const QString &executable)
{
    QString text;
    text += QStringLiteral("[Desktop Entry]\n");
    text += QStringLiteral("Type=Application\n");
    text += QStringLiteral("Name=Ordella\n");
    text += QStringLiteral("Comment=Dictation in every application\n");
    text += QStringLiteral("Exec=") + quotedExecArgument(executable) + u'\n';
    text += QStringLiteral("Terminal=false\n");
    text += QStringLiteral("X-GNOME-Autostart-enabled=true\n");
    return text.toUtf8();
}

std::optional<QString> LoginItemHelper::setLoginItem(bool enabled)
{
    const QString path = autostartFilePath();
    if (!enabled) {
        if (QFile::exists(path) && !QFile::remove(path)) {
            const QString error = QStringLiteral("could not remove ") + path;
            LogManager::shared().log(LogLevel::error, QStringLiteral("setLoginItem() - ") + error);
            return error;
        }
        LogManager::shared().log(LogLevel::info, QStringLiteral("setLoginItem() - autostart entry removed"));
        return std::nullopt;
    }

    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        const QString error = QStringLiteral("could not create ") + folder;
        LogManager::shared().log(LogLevel::error, QStringLiteral("setLoginItem() - ") + error);
        return error;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(desktopEntry(QCoreApplication::applicationFilePath())) < 0 ||
        !file.commit()) {
        const QString error = QStringLiteral("could not write ") + path + QStringLiteral(": ") + file.errorString();
        LogManager::shared().log(LogLevel::error, QStringLiteral("setLoginItem() - ") + error);
        return error;
    }
    LogManager::shared().log(LogLevel::info, QStringLiteral("setLoginItem() - autostart entry written to ") + path);
    return std::nullopt;
}

bool LoginItemHelper::isLoginItemEnabled()
{
    QFile file(autostartFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // A user (or desktop) may disable the entry in place instead of removing it.
    const QByteArray text = file.readAll();
    return !text.contains("\nHidden=true") && !text.contains("\nX-GNOME-Autostart-enabled=false");
}
