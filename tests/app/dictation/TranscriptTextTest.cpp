/*
 * Checks TranscriptText's pure string helpers against fixed inputs and outputs.
 */
#include "app/dictation/TranscriptText.h"

#include <gtest/gtest.h>

namespace {

TEST(TranscriptText, LowercaseFirstWord)
{
    // Traced from the cases: the input is trimmed at both ends, the whole first word is lowercased
    // and one space is prepended. Inner spacing is kept, and an empty input becomes a single
    // space.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("Hello World"), QStringLiteral(" hello World")},
        {QStringLiteral("Hello"), QStringLiteral(" hello")},
        {QString(), QStringLiteral(" ")},
        {QStringLiteral("  Leading Spaces Here"), QStringLiteral(" leading Spaces Here")},
        {QStringLiteral("Trailing "), QStringLiteral(" trailing")},
        {QStringLiteral("Two  Spaces"), QStringLiteral(" two  Spaces")},
        {QStringLiteral("ÉCOLE Normale"), QStringLiteral(" école Normale")},
    };
    for (const auto &[input, expected] : cases)
        EXPECT_EQ(TranscriptText::lowercaseFirstWord(input), expected) << input.toStdString();
}

TEST(TranscriptText, UpperCasedAndCharacterCount)
{
    // Full case mapping is used: "ß" becomes "SS", so the result is one character longer than the
    // input.
    EXPECT_EQ(TranscriptText::upperCased(QStringLiteral("istanbul straße")), QStringLiteral("ISTANBUL STRASSE"));
    EXPECT_EQ(TranscriptText::characterCount(QString()), 0);
    EXPECT_EQ(TranscriptText::characterCount(QStringLiteral(" ")), 1);
    // One flag and one family emoji: two characters, many code units.
    EXPECT_EQ(TranscriptText::characterCount(QStringLiteral(u"\U0001F1E9\U0001F1EA\U0001F468\u200D\U0001F469")), 2);
}

} // namespace
