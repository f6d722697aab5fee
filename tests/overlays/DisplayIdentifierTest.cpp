/*
 * Checks that a display identifier is built from the EDID manufacturer, model and serial when they
 * are present, and from the output name otherwise. It also checks that every connected screen gets
 * one in upper-case UUID form that is the same on each call.
 */
#include "overlays/DisplayIdentifier.h"

#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>

#include <gtest/gtest.h>

TEST(DisplayIdentifierTest, Md5OfTheDescriptionAsUpperCaseUuidText)
{
    struct Case {
        const char *manufacturer, *model, *serial, *name;
        QString id;
    };
    const Case cases[] = {
        // EDID present: manufacturer, model and serial, one per line; the name does not count.
        {"ACME", "X27", "123", "HDMI-1", QStringLiteral("1511A5F8-AD25-4F15-EBDF-E9502F0B7FEF")},
        {"ACME", "X27", "123", "DP-2", QStringLiteral("1511A5F8-AD25-4F15-EBDF-E9502F0B7FEF")},
        // No EDID: the output's name.
        {"", "", "", "HDMI-1", QStringLiteral("46D7F24C-3EFB-4A4F-6857-8415EF1D84BA")},
        // Nothing at all.
        {"", "", "", "", QString()},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(DisplayIdentifier::fromDescription(QString::fromLatin1(c.manufacturer), QString::fromLatin1(c.model),
                                                     QString::fromLatin1(c.serial), QString::fromLatin1(c.name)),
                  c.id);
    }
    // Without EDID the output name alone tells two outputs apart.
    EXPECT_NE(DisplayIdentifier::fromDescription({}, {}, {}, QStringLiteral("HDMI-2")),
              DisplayIdentifier::fromDescription({}, {}, {}, QStringLiteral("HDMI-1")));
}

TEST(DisplayIdentifierTest, EveryScreenHasOne)
{
    // A null screen gives an empty optional.
    EXPECT_FALSE(DisplayIdentifier::uniqueID(nullptr));
    const QRegularExpression uuid(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    for (const QScreen *screen : QGuiApplication::screens()) {
        const auto id = DisplayIdentifier::uniqueID(screen);
        ASSERT_TRUE(id);
        EXPECT_TRUE(uuid.match(*id).hasMatch()) << id->toStdString();
        EXPECT_EQ(*id, DisplayIdentifier::uniqueID(screen)); // stable
    }
}
