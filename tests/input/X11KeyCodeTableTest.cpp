/*
 * Tests X11KeyCodeTable's translations. It checks app key codes against X key codes, modifier
 * flags against X state masks, and app mouse button numbers against X button numbers. xKeyCodes
 * returns every X key for an app code, with the primary one first. keyCode and buttonNumber return
 * an optional, which is empty for X keys or buttons with no app code. entries() lists the table,
 * whose consistency is checked as a whole.
 */
#include "platform/x11/X11KeyCodeTable.h"

#include <gtest/gtest.h>

#include <set>

using namespace X11KeyCodeTable;

TEST(X11KeyCodeTable, KnownKeysTranslateBothWays)
{
    struct Case {
        std::uint16_t keyCode;
        std::uint8_t xKey;
        const char *name;
    };
    // Each case checks the primary X key of the app code and the reverse lookup back to that code.
    const Case cases[] = {
        {0, 38, "A"},           {1, 39, "S"},          {13, 25, "W"},      {49, 65, "Space"},    {36, 36, "Return"},
        {48, 23, "Tab"},        {51, 22, "BackSpace"}, {53, 9, "Escape"},  {55, 133, "Super_L"}, {54, 134, "Super_R"},
        {56, 50, "Shift_L"},    {60, 62, "Shift_R"},   {58, 64, "Alt_L"},  {61, 108, "Alt_R"},   {59, 37, "Control_L"},
        {62, 105, "Control_R"}, {57, 66, "Caps_Lock"}, {122, 67, "F1"},    {111, 96, "F12"},     {105, 191, "F13"},
        {123, 113, "Left"},     {126, 111, "Up"},      {115, 110, "Home"}, {117, 119, "Delete"}, {76, 104, "KP_Enter"},
        {82, 90, "KP_0"},       {114, 118, "Insert"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto xKeys = xKeyCodes(c.keyCode);
        ASSERT_FALSE(xKeys.empty());
        EXPECT_EQ(xKeys.front(), c.xKey);
        EXPECT_EQ(keyCode(c.xKey), c.keyCode);
    }
}

TEST(X11KeyCodeTable, PcOnlyKeysShareTheirCodeAndRoundTripsHold)
{
    // Print Screen, Scroll Lock and Pause count as F13, F14 and F15; both keys are grabbed for them.
    EXPECT_EQ(xKeyCodes(105), (std::vector<std::uint8_t>{191, 107}));
    EXPECT_EQ(keyCode(107), 105);
    EXPECT_EQ(keyCode(78), 107);
    EXPECT_EQ(keyCode(127), 113);
    // Every X key maps to one code, and that code's keys include it.
    std::set<std::uint8_t> seen;
    // No X key appears in two entries, and every entry's X key is among those its code returns. So
    // a lookup from X key to code and back always includes the starting key.
    for (const auto &entry : entries()) {
        EXPECT_TRUE(seen.insert(entry.xKeyCode).second) << int(entry.xKeyCode);
        const auto xKeys = xKeyCodes(entry.keyCode);
        EXPECT_NE(std::find(xKeys.begin(), xKeys.end(), entry.xKeyCode), xKeys.end());
    }
    // No key of its own: Function; unmapped X keys give nothing.
    EXPECT_TRUE(xKeyCodes(63).empty());
    EXPECT_FALSE(keyCode(0).has_value());
    EXPECT_FALSE(keyCode(255).has_value());
}

TEST(X11KeyCodeTable, ModifierFlagsAndMasks)
{
    // nonCoalesced is set even for an empty state. Lock maps to capsLock, and Mod2 adds no flag of
    // its own.
    EXPECT_EQ(flagsFromXState(0), ModifierFlags::nonCoalesced);
    EXPECT_EQ(flagsFromXState(kMod1Mask), ModifierFlags::nonCoalesced | ModifierFlags::option);
    EXPECT_EQ(flagsFromXState(kShiftMask | kControlMask | kMod4Mask | kLockMask | kMod2Mask),
              ModifierFlags::nonCoalesced | ModifierFlags::shift | ModifierFlags::control | ModifierFlags::command |
                  ModifierFlags::capsLock);
    EXPECT_EQ(xModifierMask(ModifierFlags::option | ModifierFlags::shift), kMod1Mask | kShiftMask);
    EXPECT_EQ(xModifierMask(ModifierFlags::control | ModifierFlags::command | ModifierFlags::capsLock),
              kControlMask | kMod4Mask);
    EXPECT_EQ(lockVariants().size(), 4u);
    const std::pair<std::uint16_t, ModifierFlags::Flags> keys[] = {
        {54, ModifierFlags::command},
        {55, ModifierFlags::command},
        {56, ModifierFlags::shift},
        {60, ModifierFlags::shift},
        {58, ModifierFlags::option},
        {61, ModifierFlags::option},
        {59, ModifierFlags::control},
        {62, ModifierFlags::control},
        {57, 0},
        {1, 0},
    };
    // Left and right keys of one modifier give the same flag. Caps Lock (57) and an ordinary key
    // (1) give 0.
    for (const auto &[code, flag] : keys)
        EXPECT_EQ(flagOfModifierKey(code), flag) << code;
}

TEST(X11KeyCodeTable, MouseButtons)
{
    // Numbers 1 and 2 map to X buttons 3 and 2, not 2 and 3. Numbers 3 and 4 map to X buttons 8
    // and 9.
    const std::pair<int, std::uint8_t> pairs[] = {{0, 1}, {1, 3}, {2, 2}, {3, 8}, {4, 9}};
    for (const auto &[number, xButtonNumber] : pairs) {
        EXPECT_EQ(xButton(number), xButtonNumber);
        EXPECT_EQ(buttonNumber(xButtonNumber), number);
    }
    // X buttons 4 to 7 have no app number, and app number 5 has no X button.
    for (std::uint8_t wheel : {4, 5, 6, 7})
        EXPECT_FALSE(buttonNumber(wheel).has_value());
    EXPECT_FALSE(xButton(5).has_value());
}
