/*
 * Tests for ODLSystemInfo, which holds the screens and the three language codes and writes them as
 * JSON with a fixed key order. screensAndLanguagesJSON wraps the screens array and the languages
 * object as escaped strings inside an outer object, and the fromJson readers turn each level back
 * into values. The last test builds the default object from the running QGuiApplication and
 * compares it with Qt's own screen list.
 */
#include "core/diagnostics/ODLSystemInfo.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScreen>

#include <gtest/gtest.h>

TEST(ODLSystemInfo, ScreensAndLanguagesKeepTheirKeyOrder)
{
    // Each screen is given as width, height, whether it is primary and its scaling; the languages
    // are system, region and app.
    const ODLSystemInfo info({{1512, 982, false, 2}, {1920.5, 1080, true, 1}},
                             {QStringLiteral("de"), QStringLiteral("CH"), QStringLiteral("en")});
    // Whole numbers are written without a fractional part, while 1920.5 keeps it. Keys follow the
    // fixed order, not alphabetical order.
    EXPECT_EQ(info.screensJSON(), QStringLiteral(R"([{"width":1512,"height":982,"is_primary":false,"scaling":2},)"
                                                 R"({"width":1920.5,"height":1080,"is_primary":true,"scaling":1}])"));
    EXPECT_EQ(info.languagesJSON(), QStringLiteral(R"({"system":"de","region":"CH","app":"en"})"));

    // The outer text carries the inner ones as escaped strings that decode again.
    const auto outer = ScreensAndLanguages::fromJson(info.screensAndLanguagesJSON()->toUtf8());
    ASSERT_TRUE(outer);
    EXPECT_EQ(outer->screens, *info.screensJSON());
    EXPECT_EQ(outer->languages, *info.languagesJSON());
    // The inner array is stored as a string, so its quotes appear escaped as \" in the outer text.
    EXPECT_TRUE(info.screensAndLanguagesJSON()->startsWith(QStringLiteral(R"({"screens":"[{\"width\":1512,)")));
    const auto screens = QJsonDocument::fromJson(outer->screens.toUtf8()).array();
    ASSERT_EQ(screens.size(), 2);
    EXPECT_EQ(ODLScreenInfo::fromJson(QJsonDocument(screens[1].toObject()).toJson()),
              (ODLScreenInfo{1920.5, 1080, true, 1}));
    EXPECT_EQ(ODLLanguageInfo::fromJson(outer->languages.toUtf8()), info.languages());
    // A languages object missing "app" and a screen whose width is a string are both rejected.
    EXPECT_FALSE(ODLLanguageInfo::fromJson(R"({"system":"de","region":"CH"})"));
    EXPECT_FALSE(ODLScreenInfo::fromJson(R"({"width":"wide","height":1,"is_primary":true,"scaling":1})"));
}

TEST(ODLSystemInfo, NoScreenGivesAnEmptyArray)
{
    const ODLSystemInfo info({}, {QStringLiteral("en"), QStringLiteral("??"), QStringLiteral("en")});
    EXPECT_EQ(info.screensJSON(), QStringLiteral("[]"));
    EXPECT_EQ(info.screensAndLanguagesJSON(),
              QStringLiteral(R"({"screens":"[]","languages":"{\"system\":\"en\",\"region\":\"??\",\"app\":\"en\"}"})"));
}

TEST(ODLSystemInfo, CollectsTheScreensQtReports)
{
    const ODLSystemInfo info;
    const auto screens = QGuiApplication::screens();
    ASSERT_EQ(info.screens().size(), screens.size());
    int primary = 0;
    for (qsizetype i = 0; i < screens.size(); ++i) {
        EXPECT_EQ(info.screens()[i].width, screens[i]->geometry().width());
        EXPECT_EQ(info.screens()[i].scaling, screens[i]->devicePixelRatio());
        primary += info.screens()[i].isPrimary;
    }
    // Exactly one screen is primary when Qt reports any, and none when it reports none.
    EXPECT_EQ(primary, screens.isEmpty() ? 0 : 1);
    EXPECT_FALSE(info.languages().region.isEmpty());
    const QString region = ODLSystemInfo::currentRegionCode();
    EXPECT_TRUE(region == QStringLiteral("??") || region.size() == 2);
}
