/*
 * Maps the sound names stored in the settings to desktop sound-theme event ids through one fixed
 * table of 14 pairs. soundNames lists the table's names, and soundThemeId searches the table in
 * order.
 */
#include "audio/SystemSoundTable.h"

#include <array>
#include <utility>

namespace {
// Picked for a similar character: refusals and errors sound like warnings, confirmations are short.
constexpr std::array<std::pair<const char *, const char *>, 14> kTable{{
    {"Basso", "dialog-warning"},
    {"Blow", "complete"},
    {"Bottle", "message"},
    {"Frog", "window-question"},
    {"Funk", "suspend-error"},
    {"Glass", "dialog-error"},
    {"Hero", "service-login"},
    {"Morse", "message-new-instant"},
    {"Ping", "bell"},
    {"Pop", "audio-volume-change"},
    {"Purr", "dialog-information"},
    {"Sosumi", "window-attention"},
    {"Submarine", "device-added"},
    {"Tink", "power-plug"},
}};
} // namespace

QStringList SystemSoundTable::soundNames()
{
    QStringList names;
    for (const auto &[name, id] : kTable)
        names << QString::fromLatin1(name);
    return names;
}

std::optional<QString> SystemSoundTable::soundThemeId(const QString &soundName)
{
    for (const auto &[name, id] : kTable) {
        // Exact, case-sensitive match: "pop" does not match "Pop" and yields no id.
        if (soundName == QLatin1String(name))
            return QString::fromLatin1(id);
    }
    return std::nullopt;
}
