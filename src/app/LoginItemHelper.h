#pragma once

#include <QString>

#include <optional>

// Launch at login through an XDG autostart entry ("ordella.desktop" in $XDG_CONFIG_HOME/autostart).
// Unlike a silent registration, failures come back to the caller so the setting can show the truth.
class LoginItemHelper {
public:
    // Writes (true) or removes (false) the autostart entry. nullopt on success, else what went wrong.
    static std::optional<QString> setLoginItem(bool enabled);

    // Whether an enabled autostart entry of ours exists.
    static bool isLoginItemEnabled();

    // Full path of the autostart entry.
    static QString autostartFilePath();

    // The entry's text for the given executable and icon file (no Icon= line when empty).
    static QByteArray desktopEntry(const QString &executable, const QString &iconFile = QString());

    // Where the entry's icon is written: the application's icon as a PNG in the application's data folder.
    static QString iconFilePath();
};
