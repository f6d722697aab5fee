/*
 * Checks that KeyDisplayText::fromStored turns the glyph texts stored in shortcut rows into words
 * joined by plus signs, with modifiers always shown in the order Ctrl, Alt, Shift, Super, whatever
 * their stored order. Texts without glyphs, such as function keys, emoji and quoted text, pass
 * through unchanged, and an empty text stays empty. The second test runs every key code from 0 to
 * 127 through the recorder's display string and requires the converted result to be ASCII only.
 */
#include "input/KeyDisplayText.h"

#include "input/CarbonHelpers.h"

#include <gtest/gtest.h>

namespace {

// Each pair is stored text, then expected display; e.g. "⌘⇧⌥⌃K" must come out
// "Ctrl+Alt+Shift+Super+K", so stored order never decides shown order. In the Ctrl+Fn+A case, the
// character pair before A must read as Fn.
TEST(KeyDisplayText, StoredTextsInThisDesktopsWords)
{
    const std::pair<QString, QString> cases[] = {
        // Single modifiers and combinations, modifiers in the order Ctrl, Alt, Shift, Super.
        {QStringLiteral(u"\u2325"), QStringLiteral("Alt")},
        {QStringLiteral(u"\u2303"), QStringLiteral("Ctrl")},
        {QStringLiteral(u"\u21E7"), QStringLiteral("Shift")},
        {QStringLiteral(u"\u2318"), QStringLiteral("Super")},
        {QStringLiteral(u"\u2325S"), QStringLiteral("Alt+S")},
        {QStringLiteral(u"\u2325\u21E7S"), QStringLiteral("Alt+Shift+S")},
        {QStringLiteral(u"\u2303\u2325U"), QStringLiteral("Ctrl+Alt+U")},
        {QStringLiteral(u"\u2318D"), QStringLiteral("Super+D")},
        {QStringLiteral(u"\u2318\u21E7\u2325\u2303K"), QStringLiteral("Ctrl+Alt+Shift+Super+K")},
        {QStringLiteral(u"\u2303\u2325"), QStringLiteral("Ctrl+Alt")}, // modifiers held while recording
        // Named keys.
        {QStringLiteral(u"\u2325Space"), QStringLiteral("Alt+Space")},
        {QStringLiteral(u"\u21A9"), QStringLiteral("Return")},
        {QStringLiteral(u"\u2303\u21E5"), QStringLiteral("Ctrl+Tab")},
        {QStringLiteral(u"\u238B"), QStringLiteral("Escape")},
        {QStringLiteral(u"\u2325\u232B"), QStringLiteral("Alt+Backspace")},
        {QStringLiteral(u"?\u20DD"), QStringLiteral("Insert")},
        {QStringLiteral(u"\u2327"), QStringLiteral("Num Lock")},
        {QStringLiteral(u"\u2325\u2190"), QStringLiteral("Alt+Left")},
        {QStringLiteral(u"\u2191"), QStringLiteral("Up")},
        {QStringLiteral(u"\u2326"), QStringLiteral("Delete")},
        // Function keys, the Function modifier and keys without a name stay readable as they are.
        {QStringLiteral("F12"), QStringLiteral("F12")},
        {QStringLiteral(u"\u2303F12"), QStringLiteral("Ctrl+F12")},
        {QStringLiteral(u"\u2318Fn"), QStringLiteral("Super+Fn")},
        {QStringLiteral("Fn"), QStringLiteral("Fn")},
        {QStringLiteral(u"\u2303\U0001F310\uFE0EA"), QStringLiteral("Ctrl+Fn+A")},
        {QStringLiteral(u"\u2325\U0001F600"), QStringLiteral(u"Alt+\U0001F600")},
        {QStringLiteral("\"50\""), QStringLiteral("\"50\"")},
        {QString(), QString()},
    };
    // The stored text is streamed on failure, so the failing case can be identified.
    for (const auto &[stored, shown] : cases)
        EXPECT_EQ(KeyDisplayText::fromStored(stored), shown) << stored.toStdString();
}

TEST(KeyDisplayText, EveryNamedKeyReadsWithoutGlyphs)
{
    // Every key the recorder can store shows letters, digits or plain punctuation.
    for (int code = 0; code < 128; ++code) {
        // Codes the helper has no name for go through the same conversion and must also produce
        // ASCII.
        const QString shown = KeyDisplayText::fromStored(CarbonHelpers::keyCodeDisplayString(std::uint16_t(code)));
        // Checked per character against 0x80, the ASCII limit; the message names the code and the
        // full text.
        for (const QChar c : shown)
            EXPECT_TRUE(c.unicode() < 0x80) << code << ": " << shown.toStdString();
    }
}

} // namespace
