#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The one table from the application's sound names (the names the settings store: "Basso", "Pop", …)
// to the desktop sound theme's event ids that stand in for them.
class SystemSoundTable {
public:
    SystemSoundTable() = delete;

    // The names the sound settings offer, in their order.
    static QStringList soundNames();
    // The sound-theme id for a name; none for a name the table does not know.
    static std::optional<QString> soundThemeId(const QString &soundName);
};
