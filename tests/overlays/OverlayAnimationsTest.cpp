/*
 * Checks the pure animation maths of TranscribingDots and IntelligizingGeometry against worked
 * values, then paints the two overlay views offscreen to see that pixels and drawnRegion() agree.
 * The tables hold inputs with the expected scale and opacity, so a changed curve or layout shows
 * up as a named failing case. The view tests drive the real timer through the event loop with
 * QTest waits.
 */
#include "overlays/IntelligizingGeometry.h"
#include "overlays/IntelligizingOverlayView.h"
#include "overlays/TranscribingDots.h"
#include "overlays/TranscribingOverlayView.h"

#include "core/UserDefaults.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Paints the widget into an image cleared to transparent, so an alpha of 0 means nothing was drawn
// there. Only DrawChildren is passed, without DrawWindowBackground, so no background fill hides
// the gaps between shapes.
QImage render(QWidget &view)
{
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

TEST(TranscribingDotsTest, TheHighlightWalksLeftToRightInEasedSteps)
{
    // For 112 the dots sit on the horizontal midline (y 56) at a quarter, a half and three
    // quarters of the width: 28, 56 and 84.
    const auto centres = TranscribingDots::centres(112);
    EXPECT_EQ(centres[0], QPointF(28, 56));
    EXPECT_EQ(centres[1], QPointF(56, 56));
    EXPECT_EQ(centres[2], QPointF(84, 56));
    EXPECT_EQ(TranscribingDots::nextDot(0), 1);
    EXPECT_EQ(TranscribingDots::nextDot(1), 2);
    EXPECT_EQ(TranscribingDots::nextDot(2), 0);

    struct Case {
        int index, previous, current;
        double progress, scale, opacity;
    };
    // The highlighted dot rests at scale 1.3 and opacity 1.0 and the others at 1.0 and 0.6. Half
    // way through a step both the outgoing and the incoming dot sit at the midpoint, (1.3 + 1.0) /
    // 2 = 1.15 and (1.0 + 0.6) / 2 = 0.8. A dot that is neither the previous nor the current one
    // is not touched by the step.
    const Case cases[] = {
        {0, 0, 0, 1.0, 1.3, 1.0},                             // at rest on dot 0
        {1, 0, 0, 1.0, 1.0, 0.6},  {0, 0, 1, 0.0, 1.3, 1.0},  // a step begins: the old dot still full
        {1, 0, 1, 0.0, 1.0, 0.6},  {0, 0, 1, 0.5, 1.15, 0.8}, // half way
        {1, 0, 1, 0.5, 1.15, 0.8}, {1, 0, 1, 1.0, 1.3, 1.0},  // done
        {2, 0, 1, 0.5, 1.0, 0.6},                             // the third dot stays at rest
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.index << " " << c.previous << "->" << c.current << " " << c.progress);
        const auto look = TranscribingDots::appearance(c.index, c.previous, c.current, c.progress);
        EXPECT_NEAR(look.scale, c.scale, 1e-9);
        EXPECT_NEAR(look.opacity, c.opacity, 1e-9);
    }
}

TEST(TranscribingDotsTest, TheViewStepsEveryTickAndDrawsItsDots)
{
    TranscribingOverlayView view;
    view.resize(112, 112);
    view.startAnimation();
    // Calling start twice must leave a single running animation, or the dot would step twice per
    // tick.
    view.startAnimation(); // only one timer
    EXPECT_TRUE(view.isAnimating());
    const QImage first = render(view);
    // Each dot centre is painted and lies inside drawnRegion(), while the gap at x 42, half way
    // between the first two dots, is neither painted nor in the region. So the region has to
    // follow the painted shapes and not simply cover the whole view.
    for (const QPoint &p : {QPoint(28, 56), QPoint(56, 56), QPoint(84, 56)}) {
        EXPECT_GT(first.pixelColor(p).alpha(), 100) << p.x();
        EXPECT_TRUE(view.drawnRegion().contains(p));
    }
    EXPECT_EQ(first.pixelColor(42, 56).alpha(), 0);
    EXPECT_FALSE(view.drawnRegion().contains(QPoint(42, 56)));
    // The highlighted dot is the fully opaque one, and it moves on.
    EXPECT_EQ(first.pixelColor(28, 56).alpha(), 255);
    // Dot 1 at rest has opacity 0.6, about 153 of 255, which stays well under 200.
    EXPECT_LT(first.pixelColor(56, 56).alpha(), 200);
    // Allows the timer up to a second to move the highlight on to dot 1.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.animatingDot() == 1; }, 1000));
    view.stopAnimation();
    const int stopped = view.animatingDot();
    // The event loop keeps running during the wait, so a timer that was still alive would move the
    // dot.
    QTest::qWait(400);
    EXPECT_EQ(view.animatingDot(), stopped);
}

TEST(IntelligizingGeometryTest, OffsetsAndCentreFollowTheOverlaySize)
{
    // Every pair lies on the line offset = size / 16 - 12, for example 440 / 16 - 12 = 15.5 and 40
    // / 16 - 12 = -9.5.
    const std::pair<int, double> offsets[] = {{40, -9.5}, {64, -8}, {112, -5}, {128, -4}, {256, 4}, {440, 15.5}};
    for (const auto &[size, offset] : offsets)
        EXPECT_DOUBLE_EQ(IntelligizingGeometry::dynamicFullYOffset(size), offset) << size;
    EXPECT_DOUBLE_EQ(IntelligizingGeometry::dynamicFullYOffset(0), -5); // absent: 112
    // The x of the centre is half the size, while y sits above the middle, 3.25 above it at 112
    // and 2 above it at 128.
    EXPECT_EQ(IntelligizingGeometry::clusterCentre(112), QPointF(56, 52.75));
    EXPECT_EQ(IntelligizingGeometry::clusterCentre(128), QPointF(64, 62));
    const auto glints = IntelligizingGeometry::glints(112);
    ASSERT_EQ(glints.size(), 3u);
    EXPECT_DOUBLE_EQ(glints[0].size, 36.75);
    EXPECT_EQ(glints[1].offset, QSizeF(-24.5, -15.75));
    EXPECT_EQ(IntelligizingGeometry::dots(128)[3].offset, QSizeF(50, -6));
}

TEST(IntelligizingGeometryTest, TheGlintOutlineAndThePulse)
{
    // Tips at the middle of each edge; stretched 1.33 it reaches 0.165 L above and below the square.
    const QRectF box = IntelligizingGeometry::concaveGlintPath(100, 0.3, 1.33).boundingRect();
    // With a stretch of 1.33 the 100-unit square becomes 133 units tall, which adds (1.33 - 1) *
    // 100 / 2 = 16.5 above and below. The width stays at 0 to 100.
    EXPECT_NEAR(box.top(), -16.5, 1e-9);
    EXPECT_NEAR(box.bottom(), 116.5, 1e-9);
    EXPECT_NEAR(box.left(), 0, 1e-9);
    EXPECT_NEAR(box.right(), 100, 1e-9);
    const QPainterPath concave = IntelligizingGeometry::concaveGlintPath(100, 0.3, 1);
    // The centre is inside, but (85, 15) near a corner is outside, because a concavity of 0.3 bows
    // every edge inward.
    EXPECT_TRUE(concave.contains(QPointF(50, 50)));
    EXPECT_FALSE(concave.contains(QPointF(85, 15)));
    // Concavity 0 puts the control points on the corners: a cushion that holds that point.
    EXPECT_TRUE(IntelligizingGeometry::concaveGlintPath(100, -1, 1).contains(QPointF(80, 20)));

    struct Case {
        double seconds, delay, scale, opacity;
    };
    // The cases together describe a 2.4 s cycle: the pose goes from scale 0.95 and opacity 0.7 at
    // the start to 1.05 and 1.0 at 1.2 s and back by 2.4 s. A delay holds the starting pose and
    // then shifts the cycle, so 1.5 s with a 0.3 s delay is at the peak.
    const Case cases[] = {
        {0, 0, 0.95, 0.7},     // start
        {0.1, 0.3, 0.95, 0.7}, // still waiting for its delay
        {1.2, 0, 1.05, 1.0},   // out
        {2.4, 0, 0.95, 0.7},   // and back
        {1.5, 0.3, 1.05, 1.0}, // delayed, out
        {0.6, 0, 1.0, 0.85},   // half way (the curve is symmetric)
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.seconds << " delay " << c.delay);
        const auto pose = IntelligizingGeometry::glintPose(c.seconds, c.delay);
        EXPECT_NEAR(pose.scale, c.scale, 1e-3);
        EXPECT_NEAR(pose.opacity, c.opacity, 1e-3);
    }
    EXPECT_NEAR(IntelligizingGeometry::dotPose(1.2, 0).scale, 1.2, 1e-6);
    EXPECT_NEAR(IntelligizingGeometry::dotPose(0, 0).opacity, 0.4, 1e-6);
}

TEST(IntelligizingGeometryTest, RenderedGlintsPulse)
{
    // A separate settings store is cleared after the built-in defaults are registered, so the view
    // reads only built-in values.
    UserDefaults defaults(QStringLiteral("OrdellaTest"), QStringLiteral("IntelligizingGeometryTest"));
    defaults.registerDefaults(UserDefaults::builtInDefaults());
    defaults.clear();
    IntelligizingOverlayView view(defaults);
    view.resize(112, 112);
    // nullopt asks for the resting pose and a number of seconds for the pose at that time. Each
    // call paints into a fresh transparent image.
    const auto draw = [&](std::optional<double> seconds) {
        QImage image(112, 112, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        view.paintParticles(painter, seconds);
        return image;
    };
    // The big glint's centre (73.5, 52.75) is drawn; its outer part comes and goes with the pulse.
    const QImage rest = draw(std::nullopt);
    const QImage out = draw(1.2);
    EXPECT_GT(rest.pixelColor(73, 52).alpha(), 100);
    EXPECT_EQ(out.pixelColor(73, 52).alpha(), 255);
    EXPECT_NE(rest, out);
    // At time 0 the pose is the resting one, pixel for pixel.
    EXPECT_EQ(draw(0), rest);
    EXPECT_EQ(draw(3.4), draw(1.0)); // a 2.4 s period once every delay has passed
    // The corner pixel is not painted and is outside drawnRegion(), so the region does not claim
    // the whole view.
    EXPECT_EQ(rest.pixelColor(2, 2).alpha(), 0);
    EXPECT_TRUE(view.drawnRegion().contains(QPoint(73, 52)));
    EXPECT_FALSE(view.drawnRegion().contains(QPoint(2, 2)));
}

} // namespace
