/*
 * Gives display names for stored virtual key codes and sorts modifier codes by side. The
 * input-source and key-character calls pass straight through to the platform keyboard layout.
 * keyCodeDisplayString and modifierSide agree on the modifier codes: both sides of a modifier
 * share one symbol, and modifierSide tells the sides apart.
 */
#include "input/CarbonHelpers.h"

#include "input/InputPlatform.h"
#include "platform/KeyboardLayout.h"

QString CarbonHelpers::keyCodeDisplayString(std::uint16_t keyCode)
{
    // The cases that share one return (54 with 55, 56 with 60, 58 with 61, 59 with 62) each pair a
    // right code from modifierSide with a left one, so both sides of a modifier show the same
    // text.
    switch (keyCode) {
    case 36:
        return QStringLiteral(u"\u21A9");
    case 48:
        return QStringLiteral(u"\u21E5");
    case 49:
        return QStringLiteral("Space");
    case 51:
        return QStringLiteral(u"\u232B");
    case 53:
        return QStringLiteral(u"\u238B");
    case 54:
    case 55:
        return QStringLiteral(u"\u2318");
    case 56:
    case 60:
        return QStringLiteral(u"\u21E7");
    case 57:
        return QStringLiteral(u"\u21EA");
    case 58:
    case 61:
        return QStringLiteral(u"\u2325");
    case 59:
    case 62:
        return QStringLiteral(u"\u2303");
    case 63:
        return QStringLiteral("Fn");
    case 64:
        return QStringLiteral("F17");
    case 65:
        return QStringLiteral(".");
    case 67:
        return QStringLiteral("*");
    case 69:
        return QStringLiteral("+");
    case 71:
        return QStringLiteral(u"\u2327");
    case 75:
        return QStringLiteral("/");
    case 76:
        return QStringLiteral(u"\u2305");
    case 78:
        return QStringLiteral(u"\u2212");
    case 79:
        return QStringLiteral("F18");
    case 80:
        return QStringLiteral("F19");
    case 81:
        return QStringLiteral("=");
    case 82:
        // Codes 82 to 92, except 90, give single digits, so their text never contains their own
        // code. EventTapManager searches the result for the code, and it therefore treats these as
        // named keys.
        return QStringLiteral("0");
    case 83:
        return QStringLiteral("1");
    case 84:
        return QStringLiteral("2");
    case 85:
        return QStringLiteral("3");
    case 86:
        return QStringLiteral("4");
    case 87:
        return QStringLiteral("5");
    case 88:
        return QStringLiteral("6");
    case 89:
        return QStringLiteral("7");
    case 90:
        return QStringLiteral("F20");
    case 91:
        return QStringLiteral("8");
    case 92:
        return QStringLiteral("9");
    case 96:
        return QStringLiteral("F5");
    case 97:
        return QStringLiteral("F6");
    case 98:
        return QStringLiteral("F7");
    case 99:
        return QStringLiteral("F3");
    case 100:
        return QStringLiteral("F8");
    case 101:
        return QStringLiteral("F9");
    case 103:
        return QStringLiteral("F11");
    case 105:
        return QStringLiteral("F13");
    case 106:
        return QStringLiteral("F16");
    case 107:
        return QStringLiteral("F14");
    case 109:
        return QStringLiteral("F10");
    case 111:
        return QStringLiteral("F12");
    case 113:
        return QStringLiteral("F15");
    case 114:
        return QStringLiteral(u"?\u20DD");
    case 115:
        return QStringLiteral(u"\u2196");
    case 116:
        return QStringLiteral(u"\u21DE");
    case 117:
        return QStringLiteral(u"\u2326");
    case 118:
        return QStringLiteral("F4");
    case 119:
        return QStringLiteral(u"\u2198");
    case 120:
        return QStringLiteral("F2");
    case 121:
        return QStringLiteral(u"\u21DF");
    case 122:
        return QStringLiteral("F1");
    case 123:
        return QStringLiteral(u"\u2190");
    case 124:
        return QStringLiteral(u"\u2192");
    case 125:
        return QStringLiteral(u"\u2193");
    case 126:
        return QStringLiteral(u"\u2191");
    default:
        // The fallback wraps the decimal code in double quotes: code 12 gives "12" with the quote
        // marks included. Callers spot this case by finding the code's digits in the result.
        return QLatin1Char('"') + QString::number(keyCode) + QLatin1Char('"');
    }
}

std::optional<SingleModifierDirection> CarbonHelpers::modifierSide(std::uint16_t keyCode)
{
    // Codes 55 to 59 are left, and 54 and 60 to 62 are right. Code 63 and every code outside these
    // lists has no side.
    switch (keyCode) {
    case 55:
    case 56:
    case 57:
    case 58:
    case 59:
        return SingleModifierDirection::left;
    case 54:
    case 60:
    case 61:
    case 62:
        return SingleModifierDirection::right;
    default:
        return std::nullopt;
    }
}

bool CarbonHelpers::isModifierKeyCode(std::uint16_t keyCode)
{
    // The range is inclusive, so 63 counts as a modifier here even though modifierSide gives it no
    // side.
    return keyCode >= 54 && keyCode <= 63;
}

std::optional<InputSource> CarbonHelpers::getCurrentInputSource()
{
    return InputPlatform::keyboardLayout().currentInputSource();
}

std::optional<InputSource> CarbonHelpers::getPrimaryInputSource()
{
    // The first enabled source counts as primary. An empty list gives none rather than a fallback
    // source.
    const auto sources = InputPlatform::keyboardLayout().enabledInputSources();
    if (sources.isEmpty())
        return std::nullopt;
    return sources.first();
}

bool CarbonHelpers::selectInputSource(const InputSource &source)
{
    return InputPlatform::keyboardLayout().selectInputSource(source);
}

std::optional<QString> CarbonHelpers::keyCharacter(std::uint16_t keyCode, ModifierFlags::Flags flags)
{
    return InputPlatform::keyboardLayout().characters(keyCode, flags);
}

bool CarbonHelpers::canReadKeyCharacters()
{
    return InputPlatform::keyboardLayout().isAvailable();
}
