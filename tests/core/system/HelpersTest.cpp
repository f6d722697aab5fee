/*
 * Tests small pure helpers: choosing a preferred language, lowercasing the first word, and MD5
 * hex. It also tests helpers that only log on this system, and the settings action, which runs
 * through the openSettings hook that SystemFixture::install sets.
 */
#include "SystemTestSupport.h"

#include "core/system/LanguageHelpers.h"
#include "core/system/MacOnlyHelpers.h"
#include "core/system/SettingsAction.h"
#include "core/system/TextHelpers.h"

TEST(LanguageHelpersTest, PreferredLanguageCode)
{
    struct Case {
        QStringList preferred;
        QString expected;
    };
    // Regional and plain tags of one language are merged first. One language is returned as is,
    // and "en" followed by another gives the other. "de" followed by "fr" falls back to "en", and
    // an empty list gives "en".
    const Case cases[] = {
        {{QStringLiteral("en-US"), QStringLiteral("de")}, QStringLiteral("de")},
        {{QStringLiteral("de"), QStringLiteral("fr")}, QStringLiteral("en")},
        {{QStringLiteral("de")}, QStringLiteral("de")},
        {{}, QStringLiteral("en")},
        // A regional and a plain tag of one language are one preference.
        {{QStringLiteral("en-US"), QStringLiteral("en"), QStringLiteral("de")}, QStringLiteral("de")},
        {{QStringLiteral("pt-BR"), QStringLiteral("pt")}, QStringLiteral("pt")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AppHelpers::systemPreferredLanguageCodeFor(c.preferred), c.expected)
            << c.preferred.join(u',').toStdString();
    // Only the size is checked, so the content can vary with the machine's settings.
    EXPECT_EQ(AppHelpers::getAcceptLanguageHeaderVal().size(), 2);
}

TEST(TextHelpersTest, LowercaseFirstWord)
{
    struct Case {
        QString input;
        QString expected;
    };
    // The result always starts with one space. Only U+0020 splits words, leading spaces are
    // dropped, a lone word loses its trailing space, and spacing after the first word is kept.
    const Case cases[] = {
        {QStringLiteral("Hello World"), QStringLiteral(" hello World")},
        {QStringLiteral("Hello"), QStringLiteral(" hello")},
        {QString(), QStringLiteral(" ")},
        {QStringLiteral("   "), QStringLiteral(" ")},
        {QStringLiteral("  HELLO  Big World"), QStringLiteral(" hello  Big World")},
        {QStringLiteral("Hello "), QStringLiteral(" hello")},
        {QStringLiteral("Ünïcode\tTab rest"), QStringLiteral(" ünïcode\ttab rest")}, // only U+0020 splits
    };
    for (const Case &c : cases)
        EXPECT_EQ(AppHelpers::lowercaseFirstWord(c.input), c.expected) << c.input.toStdString();
}

TEST(TextHelpersTest, Md5Hex)
{
    // Fixed digests pin down exactly which bytes are hashed, including for empty input.
    EXPECT_EQ(md5Hex(QString()), QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"));
    EXPECT_EQ(md5Hex(QStringLiteral("summarize")), QStringLiteral("2d49c6f48afd8395a1a25c58e45acb65"));
    EXPECT_EQ(md5Hex(QStringLiteral("ä")), QStringLiteral("8419b71c87a225a2c70b50486fbee545"))
        << "digest of the UTF-8 bytes";
}

class MacOnlyHelpersTest : public SystemFixture {};

TEST_F(MacOnlyHelpersTest, DoNothingButLog)
{
    // None of these helpers has an effect here, so only their log lines show that each call ran.
    EXPECT_EQ(AppHelpers::privacyWipeMicrophone(), std::nullopt);
    AppHelpers::removeUnwantedMenuItems();
    AppHelpers::openSystemSettingsPane(
        QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_Microphone"));
    const QString log = logText();
    EXPECT_TRUE(log.contains(QStringLiteral("privacyWipeMicrophone() - result: ")));
    EXPECT_TRUE(log.contains(QStringLiteral("removeUnwantedMenuItems() - NSApp.mainMenu is nil, skipping")));
    EXPECT_TRUE(log.contains(QStringLiteral("Privacy_Microphone has no counterpart on this system")));
}

TEST_F(MacOnlyHelpersTest, OpenSettingsGoesThroughTheShell)
{
    // SetUp installed no settings hook, so the first call only logs. After installing a counting
    // hook, one call runs it exactly once and logs the menu-bar line.
    AppHelpers::callOpenSettingsAction();
    EXPECT_TRUE(logText().contains(
        QStringLiteral("AppHelpers.callOpenSettingsAction() - AppDelegate.shared is nil, cannot open settings.")));
    int opened = 0;
    install([&] { ++opened; });
    AppHelpers::callOpenSettingsAction();
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(logText().contains(QStringLiteral("AppMenuBar.didClickOpenSettings()")));
}
