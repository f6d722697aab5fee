/*
 * Manages an XDG autostart desktop entry for the running executable, together with the PNG icon it
 * names. setLoginItem(true) creates the autostart folder and writes the icon into the
 * application's support folder, dropping the Icon= line if that fails. It then writes the entry
 * built by desktopEntry() through QSaveFile. setLoginItem(false) deletes the entry.
 * isLoginItemEnabled() treats an entry as enabled only when it can be read and carries neither of
 * the two disabling keys. The helpers in the anonymous namespace quote the Exec= argument and
 * escape string values for the desktop entry format.
 */
#include "app/LoginItemHelper.h"

#include "core/AppConstants.h"
#include "core/AppIcon.h"
#include "core/LogManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSaveFile>
#include <QStandardPaths>

namespace {
constexpr auto kAutostartFileName = "ordella.desktop";
constexpr auto kIconFileName = "ordella.png";
// Large enough for any launcher or session dialog that shows it.
constexpr int kIconFileSide = 256;

// Exec= arguments are quoted when they hold anything but plain characters (desktop entry spec).
QString quotedExecArgument(const QString &argument)
{
    // Any of these characters, or an empty argument, forces quoting; a path with a space in it is
    // always quoted.
    static const QString kReserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    bool needsQuotes = argument.isEmpty();
    for (const QChar c : argument)
        needsQuotes = needsQuotes || kReserved.contains(c);
    if (!needsQuotes)
        return QString(argument).replace(u'%', QStringLiteral("%%"));
    QString escaped;
    for (const QChar c : argument) {
        // Inside double quotes these four characters must be preceded by a backslash.
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            escaped += u'\\';
        escaped += c;
    }
    // The desktop file reader unescapes backslashes once more before the Exec parser sees them.
    escaped.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
    escaped.replace(u'%', QStringLiteral("%%"));
    // Example: /x/a b$ has a space, so it is quoted; the loop gives /x/a b\$, the replace above
    // doubles that backslash, and the result is "/x/a b\\$".
    return u'"' + escaped + u'"';
}

// A string value cannot hold a line break or a leading space as is (desktop entry spec escapes).
QString escapedValue(const QString &value)
{
    QString escaped;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c == u'\\')
            escaped += QStringLiteral("\\\\");
        else if (c == u'\n')
            escaped += QStringLiteral("\\n");
        else if (c == u'\r')
            escaped += QStringLiteral("\\r");
        else if (c == u'\t')
            escaped += QStringLiteral("\\t");
        else if (c == u' ' && i == 0)
            escaped += QStringLiteral("\\s");
        else
            escaped += c;
    }
    return escaped;
}

// Writes the icon the entry names; the entry is still worth writing without it.
bool writeIconFile(const QString &path)
{
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QSaveFile file(path);
    // QSaveFile replaces the target only when commit() succeeds, so a failed save leaves any
    // earlier icon in place.
    return file.open(QIODevice::WriteOnly) && AppIcon::image(kIconFileSide).save(&file, "PNG") && file.commit();
}
} // namespace

QString LoginItemHelper::iconFilePath()
{
    return AppConstants::appSupportFolder() + u'/' + QLatin1String(kIconFileName);
}

QString LoginItemHelper::autostartFilePath()
{
    // GenericConfigLocation is $XDG_CONFIG_HOME, or ~/.config when that is unset.
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return config + QStringLiteral("/autostart/") + QLatin1String(kAutostartFileName);
}

QByteArray LoginItemHelper::desktopEntry(const QString &executable, const QString &iconFile)
{
    QString text;
    text += QStringLiteral("[Desktop Entry]\n");
    text += QStringLiteral("Type=Application\n");
    text += QStringLiteral("Name=Ordella\n");
    text += QStringLiteral("Comment=Dictation in every application\n");
    text += QStringLiteral("Exec=") + quotedExecArgument(executable) + u'\n';
    // An empty iconFile, which setLoginItem() passes when the icon could not be written, leaves
    // out the Icon= line.
    if (!iconFile.isEmpty())
        text += QStringLiteral("Icon=") + escapedValue(iconFile) + u'\n';
    text += QStringLiteral("Terminal=false\n");
    text += QStringLiteral("X-GNOME-Autostart-enabled=true\n");
    return text.toUtf8();
}

std::optional<QString> LoginItemHelper::setLoginItem(bool enabled)
{
    const QString path = autostartFilePath();
    if (!enabled) {
        // A missing file already means disabled, so only a failed removal of an existing file is
        // reported.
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
    QString icon = iconFilePath();
    if (!writeIconFile(icon)) {
        LogManager::shared().log(LogLevel::warning,
                                 QStringLiteral("setLoginItem() - could not write the icon file ") + icon);
        // Clearing the path makes desktopEntry() omit Icon=, so the entry is still written.
        icon.clear();
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(desktopEntry(QCoreApplication::applicationFilePath(), icon)) < 0 || !file.commit()) {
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
    // Each key is matched only at the start of a line after the first, where keys follow the
    // [Desktop Entry] header; Hidden=true or the GNOME flag set to false counts as disabled.
    return !text.contains("\nHidden=true") && !text.contains("\nX-GNOME-Autostart-enabled=false");
}
