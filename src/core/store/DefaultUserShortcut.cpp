#include "core/store/DefaultUserShortcut.h"

#include <QCryptographicHash>

namespace DefaultShortcutItems {
QString builtInItemIdentifier(const QString &caseName)
{
    return QString::fromLatin1(QCryptographicHash::hash(caseName.toUtf8(), QCryptographicHash::Md5).toHex());
}
} // namespace DefaultShortcutItems

namespace AppConstants {

const QList<DefaultUserShortcut> &defaultUserShortcuts()
{
    using DefaultShortcutItems::builtInItemIdentifier;
    using namespace ModifierFlags;
    constexpr std::uint16_t kS = 1, kW = 13, kL = 37, kU = 32, kT = 17, kH = 4, kRightOption = 61;
    const auto item = [](const char *caseName) {
        return std::optional<QString>(builtInItemIdentifier(QLatin1String(caseName)));
    };
    const std::optional<QString> action = QStringLiteral("action");
    const std::optional<QString> translation = QStringLiteral("translation");
    const std::optional<QString> paste = QStringLiteral("paste");
    const std::optional<QString> dialog = QStringLiteral("dialog");
    static const QList<DefaultUserShortcut> table{
        {ShortcutAction::recordAndTranscribe, {}, {}, {}, {}, 0, kRightOption},
        {ShortcutAction::recordAndProcessWithAI, item("addEmoji"), action, paste, kS, option, {}},
        {ShortcutAction::copyTextAndAskAI, item("addEmoji"), action, paste, kS, option | shift, {}},
        {ShortcutAction::recordAndProcessWithAI, item("improveWriting"), action, paste, kW, option, {}},
        {ShortcutAction::copyTextAndAskAI, item("improveWriting"), action, paste, kW, option | shift, {}},
        {ShortcutAction::recordAndProcessWithAI, item("lowercaseFirstChar"), action, paste, kL, option, {}},
        {ShortcutAction::copyTextAndAskAI, item("lowercaseAll"), action, paste, kL, option | shift, {}},
        {ShortcutAction::recordAndProcessWithAI, item("uppercaseAll"), action, paste, kU, option, {}},
        {ShortcutAction::recordAndProcessWithAI, item("uppercaseFirstChar"), action, paste, kU, option | shift, {}},
        {ShortcutAction::copyTextAndAskAI, item("uppercaseAll"), action, paste, kU, option | control, {}},
        {ShortcutAction::recordAndProcessWithAI, QStringLiteral("es"), translation, paste, kT, option, {}},
        {ShortcutAction::copyTextAndAskAI, QStringLiteral("en"), translation, dialog, kT, option | shift, {}},
        {ShortcutAction::showHistory, {}, {}, {}, kH, option, {}},
    };
    return table;
}

const QMap<ModifierFlags::Flags, QSet<std::uint16_t>> &blockedKeyCombinations()
{
    constexpr std::uint16_t kTab = 48;
    static const QMap<ModifierFlags::Flags, QSet<std::uint16_t>> table{{ModifierFlags::command, {kTab}}};
    return table;
}

const QSet<QString> &appsThatPreferPasteAndMatchStyle()
{
    static const QSet<QString> names{
        QStringLiteral("xterm"),
        QStringLiteral("uxterm"),
        QStringLiteral("gnome-terminal"),
        QStringLiteral("gnome-terminal-server"),
        QStringLiteral("org.gnome.terminal"),
        QStringLiteral("org.gnome.console"),
        QStringLiteral("kgx"),
        QStringLiteral("konsole"),
        QStringLiteral("alacritty"),
        QStringLiteral("kitty"),
        QStringLiteral("st"),
        QStringLiteral("st-256color"),
        QStringLiteral("stterm"),
        QStringLiteral("urxvt"),
        QStringLiteral("rxvt"),
        QStringLiteral("xfce4-terminal"),
        QStringLiteral("terminator"),
        QStringLiteral("tilix"),
        QStringLiteral("com.gexperts.tilix"),
        QStringLiteral("lxterminal"),
        QStringLiteral("mate-terminal"),
        QStringLiteral("qterminal"),
        QStringLiteral("terminology"),
        QStringLiteral("wezterm"),
        QStringLiteral("org.wezfurlong.wezterm"),
        QStringLiteral("foot"),
        QStringLiteral("sakura"),
        QStringLiteral("guake"),
        QStringLiteral("tilda"),
        QStringLiteral("yakuake"),
        QStringLiteral("eterm"),
        QStringLiteral("cool-retro-term"),
        QStringLiteral("deepin-terminal"),
        QStringLiteral("x-terminal-emulator"),
    };
    return names;
}

} // namespace AppConstants
