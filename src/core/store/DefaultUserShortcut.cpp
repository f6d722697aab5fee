/*
 * Holds the built-in tables: the default shortcut entries, the blocked key combinations, and the
 * terminal programs with their paste keys. Each table is a function-local static that is built on
 * the first call and returned by reference afterwards. The AI items of the shortcut table are
 * named through builtInItemIdentifier.
 */
#include "core/store/DefaultUserShortcut.h"

#include <QCryptographicHash>

namespace DefaultShortcutItems {
QString builtInItemIdentifier(const QString &caseName)
{
    // Returns the lower-case hex MD5 of the case name's UTF-8 bytes, always 32 characters. The
    // same case name always gives the same identifier, so the two entries that use "addEmoji"
    // share one id.
    return QString::fromLatin1(QCryptographicHash::hash(caseName.toUtf8(), QCryptographicHash::Md5).toHex());
}
} // namespace DefaultShortcutItems

namespace AppConstants {

const QList<DefaultUserShortcut> &defaultUserShortcuts()
{
    using DefaultShortcutItems::builtInItemIdentifier;
    using namespace ModifierFlags;
    constexpr std::uint16_t kS = 1, kW = 13, kL = 37, kU = 32, kT = 17, kH = 4, kRightOption = 61;
    // The lambda and the optionals below only matter for the static's first initialization; later
    // calls build them and then discard them.
    const auto item = [](const char *caseName) {
        return std::optional<QString>(builtInItemIdentifier(QLatin1String(caseName)));
    };
    const std::optional<QString> action = QStringLiteral("action");
    const std::optional<QString> translation = QStringLiteral("translation");
    const std::optional<QString> paste = QStringLiteral("paste");
    const std::optional<QString> dialog = QStringLiteral("dialog");
    // C++ initialises this once, even with concurrent first callers. The first entry has no key
    // and no modifier flags and uses kRightOption as its single modifier key. For each letter,
    // Option goes with recordAndProcessWithAI and Option+Shift with copyTextAndAskAI. U is the
    // exception: its Option+Shift is recordAndProcessWithAI with uppercaseFirstChar, and
    // Option+Control is the copyTextAndAskAI entry. The translation entries carry language codes
    // instead of hashed item ids.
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
    // A QMap key is a whole flag value, so this entry holds the command flag on its own, and
    // command|shift would be a different key.
    static const QMap<ModifierFlags::Flags, QSet<std::uint16_t>> table{{ModifierFlags::command, {kTab}}};
    return table;
}

// Lookup in a QHash is exact and case-sensitive, so a name matches only in the lower-case forms
// listed here.
const QHash<QString, TerminalPasteKey> &appsThatPreferPasteAndMatchStyle()
{
    using enum TerminalPasteKey;
    // xterm, rxvt-unicode and Eterm bind nothing to Control+Shift+V (the program running there reads
    // ^V); their Shift+Insert pastes the PRIMARY selection. The x-terminal-emulator link may stand
    // for any of them, and Shift+Insert is the one paste key every terminal here takes.
    static const QHash<QString, TerminalPasteKey> names{
        {QStringLiteral("xterm"), shiftInsert},
        {QStringLiteral("uxterm"), shiftInsert},
        {QStringLiteral("gnome-terminal"), controlShiftV},
        {QStringLiteral("gnome-terminal-server"), controlShiftV},
        {QStringLiteral("org.gnome.terminal"), controlShiftV},
        {QStringLiteral("org.gnome.console"), controlShiftV},
        {QStringLiteral("kgx"), controlShiftV},
        {QStringLiteral("konsole"), controlShiftV},
        {QStringLiteral("alacritty"), controlShiftV},
        {QStringLiteral("kitty"), controlShiftV},
        {QStringLiteral("st"), controlShiftV},
        {QStringLiteral("st-256color"), controlShiftV},
        {QStringLiteral("stterm"), controlShiftV},
        {QStringLiteral("urxvt"), shiftInsert},
        {QStringLiteral("rxvt"), shiftInsert},
        {QStringLiteral("rxvt-unicode"), shiftInsert},
        {QStringLiteral("xfce4-terminal"), controlShiftV},
        {QStringLiteral("terminator"), controlShiftV},
        {QStringLiteral("tilix"), controlShiftV},
        {QStringLiteral("com.gexperts.tilix"), controlShiftV},
        {QStringLiteral("lxterminal"), controlShiftV},
        {QStringLiteral("mate-terminal"), controlShiftV},
        {QStringLiteral("qterminal"), controlShiftV},
        {QStringLiteral("terminology"), controlShiftV},
        {QStringLiteral("wezterm"), controlShiftV},
        {QStringLiteral("org.wezfurlong.wezterm"), controlShiftV},
        {QStringLiteral("foot"), controlShiftV},
        {QStringLiteral("sakura"), controlShiftV},
        {QStringLiteral("guake"), controlShiftV},
        {QStringLiteral("tilda"), controlShiftV},
        {QStringLiteral("yakuake"), controlShiftV},
        {QStringLiteral("eterm"), shiftInsert},
        {QStringLiteral("cool-retro-term"), controlShiftV},
        {QStringLiteral("deepin-terminal"), controlShiftV},
        {QStringLiteral("x-terminal-emulator"), shiftInsert},
    };
    return names;
}

} // namespace AppConstants
