#include "doubles/FakeWindowShapes.h"
#include "overlays/DraggablePanel.h"
#include "overlays/HitTestManager.h"
#include "overlays/OverlayViewController.h"

#include <QPointer>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

// A content whose drawn region the test moves, as an animation does.
class AnimatedContent : public OverlayContentView {
public:
    QRegion drawnRegion() const override { return region; }
    void draw(const QRegion &next)
    {
        region = next;
        emit drawnRegionChanged();
    }
    QRegion region{QRect(10, 40, 3, 30)};
};

struct ShapeCase {
    const char *name;
    OverlayType type;
    bool aiTools;
    // The parts of the window's bounding shape besides the content: the cancel button and the hit regions.
    QRegion fixed;
    bool followsContent;
    // The window also takes the pointer where the content draws (to be dragged there).
    bool inputFollowsContent;
};

} // namespace

// The window's bounding shape is what the content draws plus the parts that take clicks. As the content
// animates, the shape is set again only when it comes out different.
TEST(OverlayShapeTest, TheBoundingShapeIsSetOnlyWhenTheDrawnPartsChange)
{
    const QRegion cancel(QRect(92, 46, 20, 20), QRegion::Ellipse);
    const ShapeCase cases[] = {
        // The "recording" region takes clicks all over: the shape is the whole window whatever is drawn.
        {"recording", OverlayType::recording, false, QRegion(0, 0, 112, 112), false, false},
        // With the radial menu the clicks are the menu's: the shape follows the bars.
        {"recording with AI tools", OverlayType::recording, true, QRegion(), true, false},
        {"transcribing", OverlayType::transcribing, false, cancel, true, true},
    };
    for (const ShapeCase &c : cases) {
        SCOPED_TRACE(c.name);
        HitTestManager hitTest;
        FakeWindowShapes shapes;
        QPointer<AnimatedContent> content;
        OverlayViewController controller(
            nullptr, hitTest, shapes, {},
            [&](OverlayType, int) {
                auto made = std::make_unique<AnimatedContent>();
                content = made.get();
                return made;
            },
            c.aiTools);
        controller.addOverlayImage(936, 452, c.type, 112);
        ASSERT_TRUE(content);
        const QWindow *window = controller.panel().windowHandle();
        const int setsAtStart = shapes.shapes(window).boundingSets;
        const int inputSetsAtStart = shapes.shapes(window).inputSets;
        EXPECT_EQ(shapes.shapes(window).bounding, c.fixed + content->region);

        const QRegion steps[] = {QRegion(10, 30, 3, 50), QRegion(10, 30, 3, 50),
                                 QRegion(10, 50, 3, 10) + QRect(18, 45, 3, 20)};
        int changes = 0;
        QRegion last = content->region;
        for (const QRegion &step : steps) {
            content->draw(step);
            changes += c.followsContent && step != last;
            last = step;
            EXPECT_EQ(shapes.shapes(window).bounding, c.fixed + step);
            if (c.inputFollowsContent) {
                EXPECT_EQ(shapes.shapes(window).input, hitTest.inputRegion(controller.panel().geometry()) + step);
            }
        }
        EXPECT_EQ(shapes.shapes(window).boundingSets - setsAtStart, changes);
        // Otherwise the input shape is the hit regions' alone and is not set again while the content
        // animates; when it follows, it is set only when the drawn parts change.
        EXPECT_EQ(shapes.shapes(window).inputSets - inputSetsAtStart, c.inputFollowsContent ? changes : 0);

        // A region added meanwhile stays part of the shape as the content moves on.
        hitTest.addCircularRegion(QStringLiteral("extra"), QPointF(936 + 30, 452 + 20), 5, [] {});
        const QRegion extra = hitTest.inputRegion(controller.panel().geometry());
        content->draw(QRegion(26, 40, 3, 30));
        EXPECT_EQ(shapes.shapes(window).bounding, c.fixed + extra + QRegion(26, 40, 3, 30));
    }
}
