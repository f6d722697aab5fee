/*
 * Tests the floating record button. The geometry helpers turn the size setting into a side length
 * and the transparency setting into an opacity. The default view paints a round image whose pixels
 * change on hover. The context menu lists its items and separators in a fixed order, and each item
 * calls its own callback in AirButtonMenuActions.
 */
#include "overlays/AirButtonContextMenu.h"
#include "overlays/AirButtonGeometry.h"
#include "overlays/AirButtonView.h"

#include "core/UserDefaults.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

TEST(AirButtonTest, SideAndOpacityFollowTheSettings)
{
    // Sides grow linearly from (16, 16) to (256, 212) and are clamped outside that range. For 48:
    // 16 + 32 × 196/240 = 42.1333. Both 0 and 16 give 16, and both 256 and 300 give 212.
    const std::pair<int, double> sides[] = {{0, 16}, {16, 16}, {48, 42.1333}, {256, 212}, {300, 212}};
    for (const auto &[size, side] : sides)
        EXPECT_NEAR(AirButtonGeometry::buttonSide(size), side, 1e-4) << size;
    // Opacity is 1 minus the transparency percentage: 25 gives 0.75 and 100 gives 0.
    EXPECT_DOUBLE_EQ(AirButtonGeometry::imageOpacity(0), 1.0);
    EXPECT_DOUBLE_EQ(AirButtonGeometry::imageOpacity(25), 0.75);
    EXPECT_DOUBLE_EQ(AirButtonGeometry::imageOpacity(100), 0.0);
}

TEST(AirButtonTest, TheImageIsRoundAndGrowsUnderThePointer)
{
    UserDefaults &defaults = UserDefaults::standard();
    // Removing both settings makes the view use its defaults. At 48 that is a 42.13 side centred
    // at (48 − 42.13)/2 ≈ 2.9, so column 2 is outside the circle.
    defaults.remove(QStringLiteral("floatingRecordButtonSize"));
    defaults.remove(QStringLiteral("floatingRecordButtonTransparency"));
    AirButtonView view(defaults, {});
    view.resize(48, 48);
    const auto render = [&] {
        // Filling with transparent first leaves alpha 0 wherever the view paints nothing.
        QImage image(48, 48, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    };
    const QImage rest = render();
    EXPECT_EQ(rest.pixelColor(24, 24).rgb(), QColor(97, 22, 219).rgb()); // the centre
    EXPECT_EQ(rest.pixelColor(1, 1).alpha(), 0);                         // the corners stay clear
    EXPECT_EQ(rest.pixelColor(2, 24).alpha(), 0);                        // 42.13 wide: from 2.9
    // drawnRegion has to agree with the painted pixels: it includes the centre and leaves out the
    // corner.
    EXPECT_TRUE(view.drawnRegion().contains(QPoint(24, 24)));
    EXPECT_FALSE(view.drawnRegion().contains(QPoint(1, 1)));
    view.setHovering(true);
    // Hovering must change at least one pixel of the whole image.
    EXPECT_NE(render(), rest);
}

TEST(AirButtonTest, TheContextMenuListsItsItemsInOrder)
{
    // Every callback appends to journal, so the final comparison checks both which callbacks ran
    // and their order.
    QStringList journal;
    AirButtonMenuActions actions;
    actions.hideFloatingButton = [&] { journal << QStringLiteral("hide"); };
    actions.hideAirButton = [&](std::chrono::seconds s) { journal << QString::number(s.count()); };
    actions.showMainWindow = [&](ContentViewTab tab) { journal << rawValue(tab); };
    actions.mics = [] {
        return QList<MicDevice>{{7, QStringLiteral("Desk"), MicDeviceTransportType::usb},
                                {8, QStringLiteral("Laptop"), MicDeviceTransportType::builtin}};
    };
    actions.setSystemDefaultInputDevice = [&](const MicDevice &device) { journal << device.name; };
    actions.quit = [&] { journal << QStringLiteral("quit"); };
    // Storing "Laptop" as the chosen microphone gives that entry the check mark.
    UserDefaults::standard().setValue(QStringLiteral("userSelectedMicDeviceName"), QStringLiteral("Laptop"));
    AirButtonContextMenu menu(actions);

    QStringList titles;
    for (QAction *action : menu.actions())
        titles << (action->isSeparator() ? QStringLiteral("--") : action->text());
    EXPECT_EQ(titles, (QStringList{QStringLiteral(u"\U0001F648 Hide Air Button"), QStringLiteral("--"),
                                   QStringLiteral(u"\u2699\uFE0F Settings"), QStringLiteral("--"),
                                   QStringLiteral(u"\U0001F916 AI Presets"), QStringLiteral(u"\U0001F552 History"),
                                   QStringLiteral(u"\U0001F501 Substitutions"), QStringLiteral(u"\U0001F4C1 Files"),
                                   QStringLiteral("--"), QStringLiteral(u"\U0001F3A4 Microphone"), QStringLiteral("--"),
                                   QStringLiteral(u"\U0001F6AA Quit")}));
    QMenu *hide = menu.actions().first()->menu();
    ASSERT_NE(hide, nullptr);
    QStringList hides;
    // Triggering the four submenu items in order appends "hide", then 120, 900 and 7200 seconds,
    // which are 2 min, 15 min and 2 hours.
    for (QAction *action : hide->actions()) {
        hides << action->text();
        action->trigger();
    }
    EXPECT_EQ(hides, (QStringList{QStringLiteral("Hide Air Button"), QStringLiteral("Hide Air Button for 2 min"),
                                  QStringLiteral("Hide Air Button for 15 min"),
                                  QStringLiteral("Hide Air Button for 2 hours")}));
    // Index 2 is Settings, which opens the "Main" tab; index 5 is History; the last item is Quit.
    menu.actions().at(2)->trigger();
    menu.actions().at(5)->trigger();
    menu.actions().last()->trigger();

    QStringList mics;
    for (QAction *action : menu.microphoneMenu()->actions())
        mics << action->text();
    // Entries that are not selected are indented by four spaces so they line up with the checked
    // one.
    EXPECT_EQ(mics, (QStringList{QStringLiteral("    Desk (USB)"), QStringLiteral(u"\u2713 Laptop (Built-in)")}));
    // Triggering the first entry passes the "Desk" device to setSystemDefaultInputDevice.
    menu.microphoneMenu()->actions().first()->trigger();
    EXPECT_EQ(journal, (QStringList{QStringLiteral("hide"), QStringLiteral("120"), QStringLiteral("900"),
                                    QStringLiteral("7200"), QStringLiteral("Main"), QStringLiteral("History"),
                                    QStringLiteral("quit"), QStringLiteral("Desk")}));
}

} // namespace
