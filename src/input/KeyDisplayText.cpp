/*
 * Translates between the glyph text stored for shortcuts and the plus-joined words shown to the
 * user, using two tables: modifier glyphs with their words, and named-key glyphs with theirs.
 * fromStored takes leading modifier glyphs off the text and then names the rest. toStored takes
 * leading "Word+" prefixes off and maps a final key word back to its glyph. Both return their
 * input unchanged when they recognise nothing in it.
 */
#include "input/KeyDisplayText.h"

#include <QStringList>

#include <array>
#include <utility>

namespace {

// The stored modifier glyphs in the order their words are shown.
constexpr std::array<std::pair<char32_t, const char *>, 5> kModifiers{{
    {U'\u2303', "Ctrl"},
    {U'\u2325', "Alt"},
    {U'\u21E7', "Shift"},
    {U'\u2318', "Super"},
    {U'\U0001F310', "Fn"},
}};

// The glyphs CarbonHelpers::keyCodeDisplayString gives named keys, with the PC keyboard's words.
constexpr std::array<std::pair<const char16_t *, const char *>, 18> kKeys{{
    {u"\u21A9", "Return"},
    {u"\u21E5", "Tab"},
    {u"\u232B", "Backspace"},
    {u"\u238B", "Escape"},
    {u"\u21EA", "Caps Lock"},
    {u"\u2327", "Num Lock"},
    {u"\u2305", "Enter"},
    {u"\u2212", "-"},
    {u"?\u20DD", "Insert"},
    {u"\u2196", "Home"},
    {u"\u21DE", "Page Up"},
    {u"\u2326", "Delete"},
    {u"\u2198", "End"},
    {u"\u21DF", "Page Down"},
    {u"\u2190", "Left"},
    {u"\u2192", "Right"},
    {u"\u2193", "Down"},
    {u"\u2191", "Up"},
}};

// Variation selector that may follow a glyph. fromStored skips it, and toStored writes it after
// the Fn glyph.
constexpr char32_t kTextPresentation = U'\uFE0E';

// The index of the modifier a word names, or kModifiers.size().
std::size_t modifierNamed(QStringView word)
{
    std::size_t i = 0;
    while (i < kModifiers.size() && word != QLatin1String(kModifiers[i].second))
        ++i;
    return i;
}

} // namespace

QString KeyDisplayText::keyName(const QString &glyph)
{
    for (const auto &[stored, word] : kKeys) {
        if (glyph == QStringView(stored))
            return QString::fromLatin1(word);
    }
    return glyph;
}

QString KeyDisplayText::fromStored(const QString &stored)
{
    // Works on code points because the Fn glyph lies above the 16-bit range and would take two
    // QChars. Leading modifier glyphs, in any order, set their flags, and the first other scalar
    // starts the key. Example: "⌥⇧S" sets Alt and Shift with the key "S", which shows as
    // "Alt+Shift+S".
    const std::u32string scalars = stored.toStdU32String();
    std::array<bool, kModifiers.size()> held{};
    std::size_t keyStart = 0;
    for (; keyStart < scalars.size(); ++keyStart) {
        const char32_t c = scalars[keyStart];
        if (c == kTextPresentation)
            continue;
        std::size_t i = 0;
        while (i < kModifiers.size() && kModifiers[i].first != c)
            ++i;
        if (i == kModifiers.size())
            break;
        held[i] = true;
    }
    // The output order comes from the table, not from the stored order, so "⇧⌃A" shows as
    // "Ctrl+Shift+A".
    QStringList parts;
    for (std::size_t i = 0; i < kModifiers.size(); ++i) {
        if (held[i])
            parts.append(QString::fromLatin1(kModifiers[i].second));
    }
    // A text of modifiers only leaves the key empty, so no trailing "+" is joined on.
    const QString key = QString::fromStdU32String(scalars.substr(keyStart));
    if (!key.isEmpty())
        parts.append(keyName(key));
    return parts.join(QLatin1Char('+'));
}

QString KeyDisplayText::toStored(const QString &text)
{
    std::array<bool, kModifiers.size()> held{};
    // named records whether any word was recognised. Without one the input comes back untouched,
    // which keeps text that is already in stored glyph form as it is.
    QStringView rest(text);
    bool named = false;
    for (;;) {
        const qsizetype plus = rest.indexOf(QLatin1Char('+'));
        // "Alt++" holds the key "+": a word needs something after its "+".
        if (plus <= 0 || plus + 1 >= rest.size())
            break;
        // A prefix that is not a modifier word ends the scan, so the rest of the text, that word
        // included, becomes the key.
        const std::size_t i = modifierNamed(rest.first(plus));
        if (i == kModifiers.size())
            break;
        held[i] = true;
        named = true;
        rest = rest.sliced(plus + 1);
    }
    QString key = rest.toString();
    // A final modifier word with no key gives a modifier-only text; for example, "Ctrl+Alt" gives
    // "⌃⌥".
    if (const std::size_t i = modifierNamed(rest); i < kModifiers.size()) {
        held[i] = true;
        named = true;
        key.clear();
    } else if (rest.size() > 1) {
        for (const auto &[stored, word] : kKeys) {
            if (rest == QLatin1String(word)) {
                key = QString::fromUtf16(stored);
                named = true;
                break;
            }
        }
    }
    if (!named)
        return text;
    QString glyphs;
    for (std::size_t i = 0; i < kModifiers.size(); ++i) {
        if (!held[i])
            continue;
        // Glyphs are written in table order. Fn gets the presentation selector after it, and
        // fromStored skips that selector when it reads the text back.
        const char32_t glyph = kModifiers[i].first;
        glyphs += QString::fromUcs4(&glyph, 1);
        if (glyph == U'\U0001F310')
            glyphs += QString::fromUcs4(&kTextPresentation, 1);
    }
    return glyphs + key;
}
