#include "overlays/HitTestManager.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

class HitTestManagerTest : public ::testing::Test {
protected:
    std::function<void()> record(const QString &id)
    {
        return [this, id] { ran.append(id); };
    }
    // A press and a release, as an overlay window passes them on.
    void click(const QPointF &press, const QPointF &release)
    {
        manager.leftMouseDown(press);
        manager.leftMouseUp(release);
    }

    HitTestManager manager;
    QStringList ran;
};

QStringList ids(const HitTestManager &manager)
{
    QStringList list;
    for (const auto &region : manager.activeRegions())
        list.append(region.id);
    return list;
}

} // namespace

TEST_F(HitTestManagerTest, RegionsKeepWhatWasDrawnAndReplaceTheirId)
{
    manager.addCircularRegion(QStringLiteral("cancel"), QPointF(100, 100), 10, record(QStringLiteral("cancel")));
    manager.addSquareOverlayRegion(QStringLiteral("recording"), QRectF(0, 0, 112, 112), {});
    EXPECT_EQ(manager.addCircularRegion(QStringLiteral("cancel"), QPointF(50, 60), 10, {}), QStringLiteral("cancel"));
    EXPECT_EQ(ids(manager), (QStringList{QStringLiteral("recording"), QStringLiteral("cancel")}));
    const OverlayHitRegion &circle = manager.activeRegions().back();
    EXPECT_EQ(circle.center, QPointF(50, 60));
    EXPECT_DOUBLE_EQ(circle.radius, 10);
    EXPECT_FALSE(circle.isSquare);
    manager.clearAllOverlayRegions();
    EXPECT_TRUE(manager.activeRegions().empty());
}

TEST_F(HitTestManagerTest, Containment)
{
    manager.addCircularRegion(QStringLiteral("circle"), QPointF(100, 100), 10, {});
    manager.addSquareOverlayRegion(QStringLiteral("square"), QRectF(200, 200, 50, 50), {});
    struct Case {
        QPointF point;
        const char *region; // nullptr: none
    };
    const Case cases[] = {
        {{110, 100}, "circle"},                            // on the circle
        {{100, 89.9}, nullptr},                            // just outside it
        {{200, 200}, "square"},                            // top-left corner belongs to the square
        {{249.9, 249.9}, "square"}, {{250, 220}, nullptr}, // the right edge does not
        {{220, 250}, nullptr},                             // nor the bottom edge
    };
    for (const Case &c : cases) {
        const OverlayHitRegion *hit = manager.regionAt(c.point);
        if (c.region) {
            ASSERT_NE(hit, nullptr) << c.point.x() << "," << c.point.y();
            EXPECT_EQ(hit->id, QString::fromLatin1(c.region));
        } else {
            EXPECT_EQ(hit, nullptr) << c.point.x() << "," << c.point.y();
        }
    }
}

TEST_F(HitTestManagerTest, OverlappingCirclesGoToTheNearestCentreAndCirclesBeatSquares)
{
    // The recording overlay: its frame, and the cancel button at its right middle.
    manager.addCircularRegion(QStringLiteral("cancel"), QPointF(102, 56), 10, {});
    manager.addSquareOverlayRegion(QStringLiteral("recording"), QRectF(0, 0, 112, 112), {});
    // Two menu items whose circles overlap.
    manager.addCircularRegion(QStringLiteral("radial-a"), QPointF(300, 300), 30, {});
    manager.addCircularRegion(QStringLiteral("radial-b"), QPointF(340, 300), 30, {});
    EXPECT_EQ(manager.regionAt(QPointF(100, 56))->id, QStringLiteral("cancel"));
    EXPECT_EQ(manager.regionAt(QPointF(40, 56))->id, QStringLiteral("recording"));
    EXPECT_EQ(manager.regionAt(QPointF(318, 300))->id, QStringLiteral("radial-a"));
    EXPECT_EQ(manager.regionAt(QPointF(322, 300))->id, QStringLiteral("radial-b"));
    // Equally near: the earlier one.
    EXPECT_EQ(manager.regionAt(QPointF(320, 300))->id, QStringLiteral("radial-a"));
}

TEST_F(HitTestManagerTest, AnActionRunsForAPressAndAReleaseInTheSameRegion)
{
    manager.addCircularRegion(QStringLiteral("cancel"), QPointF(102, 56), 10, record(QStringLiteral("cancel")));
    manager.addSquareOverlayRegion(QStringLiteral("recording"), QRectF(0, 0, 112, 112),
                                   record(QStringLiteral("recording")));
    // The rightmost bar of the waveform lies in "recording": the recording ends.
    click(QPointF(88, 56), QPointF(88, 57));
    EXPECT_EQ(ran, QStringList{QStringLiteral("recording")});
    ran.clear();
    click(QPointF(102, 56), QPointF(103, 56));
    EXPECT_EQ(ran, QStringList{QStringLiteral("cancel")});
    ran.clear();
    // Pressed in one region, released in another, or outside, or the other way round: nothing.
    click(QPointF(102, 56), QPointF(40, 40));
    click(QPointF(102, 56), QPointF(500, 500));
    click(QPointF(500, 500), QPointF(102, 56));
    EXPECT_TRUE(ran.isEmpty());
    // A release without a press.
    EXPECT_TRUE(manager.leftMouseUp(QPointF(40, 40)));
    EXPECT_TRUE(ran.isEmpty());
    EXPECT_FALSE(manager.leftMouseDown(QPointF(500, 500)));
}

TEST_F(HitTestManagerTest, InputRegionOfAWindowIsTheUnionOfItsRegions)
{
    const QRect window(1000, 500, 112, 112);
    manager.addCircularRegion(QStringLiteral("cancel"), QPointF(1102, 556), 10, {});
    const QRegion cancelOnly = manager.inputRegion(window);
    EXPECT_TRUE(cancelOnly.contains(QPoint(102, 56)));
    EXPECT_FALSE(cancelOnly.contains(QPoint(50, 56)));
    EXPECT_FALSE(cancelOnly.contains(QPoint(93, 47))); // the square's corner, outside the circle
    // The whole cancel circle lies inside the window.
    EXPECT_EQ(cancelOnly.intersected(QRect(0, 0, 112, 112)), cancelOnly);
    manager.addSquareOverlayRegion(QStringLiteral("recording"), QRectF(window), {});
    EXPECT_EQ(manager.inputRegion(window), QRegion(0, 0, 112, 112));
    // Regions over another window are not in this one's shape.
    EXPECT_TRUE(manager.inputRegion(QRect(0, 0, 112, 112)).isEmpty());
}

TEST_F(HitTestManagerTest, ChangesAreAnnounced)
{
    int changes = 0;
    QObject::connect(&manager, &HitTestManager::regionsChanged, [&] { ++changes; });
    manager.addCircularRegion(QStringLiteral("a"), QPointF(), 1, {});
    manager.addSquareOverlayRegion(QStringLiteral("b"), QRectF(), {});
    manager.clearAllOverlayRegions();
    manager.clearAllOverlayRegions(); // nothing left to clear
    EXPECT_EQ(changes, 3);
}
