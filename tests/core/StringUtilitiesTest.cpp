#include "core/StringUtilities.h"

#include <unicode/uchar.h>

#include <gtest/gtest.h>

using namespace StringUtilities;

namespace {
QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}
} // namespace

TEST(StringUtilities, ContainsEmojiCountsOnlyEmojiFromU238D)
{
    const std::pair<const char *, bool> cases[] = {
        {"\U0001F600", true}, // grinning face
        {"1", false},         // digits, "#" and "*" carry the Emoji property but sit below U+238D
        {"#", false},
        {"*", false},
        {"\u00A9", false},
        {"\u00AE", false},
        {"\u2122", false},
        {"\u231A", false}, // watch
        {"\u2328", false}, // keyboard
        {"", false},
        {"hello \U0001F680", true},
        {"\u23E9", true},       // first qualifying range
        {"\u2764\uFE0F", true}, // heart
        {"plain text", false},
        {"\U0001F1E9\U0001F1EA", true}, // flag
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(containsEmoji(u(text)), expected) << text;
}

// The built-in table answers as the system's ICU does, for every scalar.
TEST(StringUtilities, TheEmojiTableMatchesTheCharacterDatabase)
{
    int mismatches = 0;
    for (char32_t scalar = 0; scalar <= 0x10FFFF; ++scalar) {
        if (scalar >= 0xD800 && scalar <= 0xDFFF)
            continue; // surrogates are not scalars
        const bool expected = scalar >= 0x238D && u_hasBinaryProperty(UChar32(scalar), UCHAR_EMOJI);
        if (containsEmoji(QString::fromUcs4(&scalar, 1)) != expected && ++mismatches <= 5)
            ADD_FAILURE() << "U+" << std::hex << uint32_t(scalar) << " expected " << expected;
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(StringUtilities, EmojiFiltersWorkOnWholeCharacters)
{
    struct Case {
        const char *input;
        const char *withoutEmoji;
        const char *emojiOnly;
    };
    const Case cases[] = {
        {"\U0001F680 Launch", " Launch", "\U0001F680"},
        {"", "", ""},
        {"no emoji", "no emoji", ""},
        // A flag and a joined family each stay one character.
        {"A\U0001F1E9\U0001F1EAB", "AB", "\U0001F1E9\U0001F1EA"},
        {"x\U0001F468\u200D\U0001F469\u200D\U0001F467y", "xy", "\U0001F468\u200D\U0001F469\u200D\U0001F467"},
        // Skin-tone modifier and variation selector go with their emoji.
        {"\U0001F44D\U0001F3FD ok \u2764\uFE0F", " ok ", "\U0001F44D\U0001F3FD\u2764\uFE0F"},
        // Keycap "1": its scalars are all below U+238D, so it is not emoji.
        {"1\uFE0F\u20E3", "1\uFE0F\u20E3", ""},
        {"a\U0001F600b\U0001F601c", "abc", "\U0001F600\U0001F601"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(removingEmoji(u(c.input)), u(c.withoutEmoji)) << c.input;
        EXPECT_EQ(onlyEmoji(u(c.input)), u(c.emojiOnly)) << c.input;
    }
}

TEST(StringUtilities, ControlScalarsBelowSpaceAndDelete)
{
    EXPECT_EQ(controlScalars(u("a\tb\nc\x7F")), (QList<char32_t>{0x09, 0x0A, 0x7F}));
    EXPECT_EQ(controlScalars(u("\n\n")), (QList<char32_t>{0x0A, 0x0A}));
    EXPECT_TRUE(controlScalars(u("plain \u0085 text \u009F")).isEmpty()); // C1 controls are not kept
    EXPECT_TRUE(controlScalars(QString()).isEmpty());
    EXPECT_EQ(controlScalars(QString(QChar(0))), (QList<char32_t>{0}));
}

TEST(StringUtilities, Sha256HexString)
{
    const std::pair<const char *, const char *> cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    };
    for (const auto &[text, digest] : cases)
        EXPECT_EQ(sha256HexString(u(text)), QString::fromLatin1(digest)) << text;
    // Precomposed and decomposed forms are different bytes, so different fingerprints.
    const auto precomposed = sha256HexString(u("\u00E9"));
    const auto decomposed = sha256HexString(u("e\u0301"));
    ASSERT_TRUE(precomposed && decomposed);
    EXPECT_NE(*precomposed, *decomposed);
    EXPECT_EQ(precomposed->size(), 64);
}
