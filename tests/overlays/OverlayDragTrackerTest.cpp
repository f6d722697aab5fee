/*
 * Checks how the drag tracker splits a press into a tap or a drag. Moves that stay within five
 * pixels of the press point end in a tap. A farther move starts a drag, in which each move reports
 * the window origin shifted by the pointer's offset, and release ends either state. Every case
 * presses at (1024, 524) with the window at (1000, 500), so a move of (6, 0) reports (1006, 500).
 */
#include "overlays/OverlayDragTracker.h"

#include <gtest/gtest.h>

TEST(OverlayDragTrackerTest, MovesOfAtMostFivePixelsAreATap)
{
    struct Case {
        const char *what;
        std::vector<QPoint> moves; // relative to the press
        OverlayDragTracker::Outcome outcome;
        std::optional<QPoint> lastOrigin;
    };
    const Case cases[] = {
        {"still", {}, OverlayDragTracker::Outcome::tap, std::nullopt},
        {"3-px wiggle", {{3, 0}, {-3, 2}, {0, 3}}, OverlayDragTracker::Outcome::tap, std::nullopt},
        {"exactly 5 px", {{3, 4}}, OverlayDragTracker::Outcome::tap, std::nullopt},
        {"6 px", {{6, 0}}, OverlayDragTracker::Outcome::drop, QPoint(1006, 500)},
        // Once dragging, back near the start is still a drag and the window follows.
        {"out and back", {{40, 30}, {1, 1}}, OverlayDragTracker::Outcome::drop, QPoint(1001, 501)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        OverlayDragTracker tracker;
        const QPoint press(1024, 524);
        tracker.press(press, QPoint(1000, 500));
        std::optional<QPoint> origin;
        for (const QPoint &move : c.moves) {
            // Only moves that report an origin overwrite it, so a tap leaves it empty and a drag
            // keeps the last one.
            if (auto moved = tracker.move(press + move))
                origin = moved;
        }
        EXPECT_EQ(origin, c.lastOrigin);
        EXPECT_EQ(tracker.release(), c.outcome);
        EXPECT_FALSE(tracker.isPressed());
        EXPECT_FALSE(tracker.isDragging());
    }
}

TEST(OverlayDragTrackerTest, NothingWithoutAPress)
{
    OverlayDragTracker tracker;
    EXPECT_FALSE(tracker.move(QPoint(100, 100)));
    EXPECT_EQ(tracker.release(), OverlayDragTracker::Outcome::none);
}
