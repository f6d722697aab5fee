/*
 * Checks the static key helpers of CarbonHelpers against fixed tables: the display text chosen for
 * each key code, which side a modifier code belongs to, and which codes count as modifiers. It
 * also checks the input-source calls, which go through the keyboard layout installed in
 * InputPlatform. The last test installs a FakeKeyboardLayout and keeps a raw pointer to it, so it
 * can change the current source and clear the source list after ownership has moved to the
 * platform.
 */
#include "input/CarbonHelpers.h"
#include "doubles/FakeKeyboardLayout.h"
#include "input/InputPlatform.h"

#include <gtest/gtest.h>

TEST(CarbonHelpers, KeyCodeDisplayStrings)
{
    // Each pair is a code and its exact expected text. Several codes share one text, so the
    // mapping is not one-to-one. Codes with no named entry come back as the decimal code in double
    // quotes, e.g. 27 gives "\"27\"", and this holds up to 65535, the top of the uint16 range.
    const std::pair<std::uint16_t, QString> cases[] = {
        {36, QStringLiteral(u"\u21A9")},
        {48, QStringLiteral(u"\u21E5")},
        {49, QStringLiteral("Space")},
        {51, QStringLiteral(u"\u232B")},
        {53, QStringLiteral(u"\u238B")},
        {54, QStringLiteral(u"\u2318")},
        {55, QStringLiteral(u"\u2318")},
        {56, QStringLiteral(u"\u21E7")},
        {60, QStringLiteral(u"\u21E7")},
        {57, QStringLiteral(u"\u21EA")},
        {58, QStringLiteral(u"\u2325")},
        {61, QStringLiteral(u"\u2325")},
        {59, QStringLiteral(u"\u2303")},
        {62, QStringLiteral(u"\u2303")},
        {63, QStringLiteral("Fn")},
        {71, QStringLiteral(u"\u2327")},
        {76, QStringLiteral(u"\u2305")},
        {114, QStringLiteral(u"?\u20DD")},
        {115, QStringLiteral(u"\u2196")},
        {116, QStringLiteral(u"\u21DE")},
        {117, QStringLiteral(u"\u2326")},
        {119, QStringLiteral(u"\u2198")},
        {121, QStringLiteral(u"\u21DF")},
        {123, QStringLiteral(u"\u2190")},
        {124, QStringLiteral(u"\u2192")},
        {125, QStringLiteral(u"\u2193")},
        {126, QStringLiteral(u"\u2191")},
        {65, QStringLiteral(".")},
        {67, QStringLiteral("*")},
        {69, QStringLiteral("+")},
        {75, QStringLiteral("/")},
        {78, QStringLiteral(u"\u2212")},
        {81, QStringLiteral("=")},
        {82, QStringLiteral("0")},
        {89, QStringLiteral("7")},
        {91, QStringLiteral("8")},
        {92, QStringLiteral("9")},
        {122, QStringLiteral("F1")},
        {120, QStringLiteral("F2")},
        {99, QStringLiteral("F3")},
        {118, QStringLiteral("F4")},
        {96, QStringLiteral("F5")},
        {97, QStringLiteral("F6")},
        {98, QStringLiteral("F7")},
        {100, QStringLiteral("F8")},
        {101, QStringLiteral("F9")},
        {109, QStringLiteral("F10")},
        {103, QStringLiteral("F11")},
        {111, QStringLiteral("F12")},
        {105, QStringLiteral("F13")},
        {107, QStringLiteral("F14")},
        {113, QStringLiteral("F15")},
        {106, QStringLiteral("F16")},
        {64, QStringLiteral("F17")},
        {79, QStringLiteral("F18")},
        {80, QStringLiteral("F19")},
        {90, QStringLiteral("F20")},
        // Keys whose text depends on the layout, and unlisted codes inside 36-126: the quoted code.
        {0, QStringLiteral("\"0\"")},
        {27, QStringLiteral("\"27\"")},
        {37, QStringLiteral("\"37\"")},
        {50, QStringLiteral("\"50\"")},
        {66, QStringLiteral("\"66\"")},
        {110, QStringLiteral("\"110\"")},
        {127, QStringLiteral("\"127\"")},
        {65535, QStringLiteral("\"65535\"")},
    };
    // The code is streamed into the failure message so a failing row can be found in the table.
    for (const auto &[code, text] : cases)
        EXPECT_EQ(CarbonHelpers::keyCodeDisplayString(code), text) << code;
}

TEST(CarbonHelpers, ModifierSidesAndModifierCodes)
{
    using D = SingleModifierDirection;
    // nullopt marks codes with no side: 63 lies inside the modifier range yet has no side, while
    // 0, 49 and 53 lie outside it.
    const std::pair<std::uint16_t, std::optional<D>> sides[] = {
        {54, D::right},    {55, D::left},      {56, D::left},      {57, D::left},  {58, D::left},
        {59, D::left},     {60, D::right},     {61, D::right},     {62, D::right}, {63, std::nullopt},
        {0, std::nullopt}, {49, std::nullopt}, {53, std::nullopt},
    };
    for (const auto &[code, side] : sides)
        EXPECT_EQ(CarbonHelpers::modifierSide(code), side) << code;
    // Sweeping 0 to 199 pins the modifier range to exactly 54 through 63 inclusive, so moving
    // either end by one would fail here.
    for (std::uint16_t code = 0; code < 200; ++code)
        EXPECT_EQ(CarbonHelpers::isModifierKeyCode(code), code >= 54 && code <= 63) << code;
}

TEST(CarbonHelpers, InputSourcesComeFromTheKeyboardLayout)
{
    auto layout = std::make_unique<FakeKeyboardLayout>();
    // The raw pointer is taken before the move because install takes the unique_ptr; the pointer
    // stays usable while the platform holds the layout.
    FakeKeyboardLayout *fake = layout.get();
    InputPlatform::install(nullptr, std::move(layout));
    // Index 1 becomes the current source, and the primary source is read separately, so current
    // and primary differ here.
    fake->current = 1;
    EXPECT_EQ(CarbonHelpers::getCurrentInputSource()->name, QStringLiteral("German"));
    EXPECT_EQ(CarbonHelpers::getPrimaryInputSource()->name, QStringLiteral("English (US)"));
    // Selecting the primary source writes its index back into the fake, which is why current reads
    // 0 afterwards.
    EXPECT_TRUE(CarbonHelpers::selectInputSource(*CarbonHelpers::getPrimaryInputSource()));
    EXPECT_EQ(fake->current, 0);
    EXPECT_EQ(CarbonHelpers::keyCharacter(1), QStringLiteral("s"));
    // Code 111 has no character in this layout, so keyCharacter gives an empty optional.
    EXPECT_FALSE(CarbonHelpers::keyCharacter(111).has_value());
    // With no sources at all there is no primary source either.
    fake->sources.clear();
    EXPECT_FALSE(CarbonHelpers::getPrimaryInputSource().has_value());
}
