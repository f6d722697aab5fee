/*
 * Drives StatusBannerView with a fake clock. A parameterized test feeds timed banner texts and
 * checks when the clear hook fires. A second test checks that the timer of an earlier banner does
 * not clear a later one, and a third compares the icon's pixels with the application icon. The
 * clear hook acts like the main window: it resets both state values and feeds them back through
 * follow.
 */
#include "support/StatusBannerView.h"

#include "FakeClock.h"
#include "core/AppIcon.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <optional>

namespace {

// The application state's two banner values, as the main window feeds them to the banner.
struct BannerState {
    std::optional<QString> message;
    std::optional<double> timeout;
    bool isShowingBanner = false;
};

// One step of a timer case: at atMs the test puts message and timeout into the state and calls
// follow with them.
struct Step {
    qint64 atMs;
    std::optional<QString> message; // none: nothing shown at this step
    std::optional<double> timeout;
};

struct TimerCase {
    const char *name;
    std::vector<Step> steps;
    qint64 clearedAtMs; // -1: still shown at the end
};

class StatusBannerTimerTest : public ::testing::TestWithParam<TimerCase> {};

TEST_P(StatusBannerTimerTest, clearsWhenTheFirstTimeOutRunsOut)
{
    const TimerCase &c = GetParam();
    FakeClock clock;
    BannerState state;
    // Kept optional so the hooks, which capture `banner` by reference, can be built before the
    // object exists. The clear hook can then call follow on it.
    std::optional<StatusBannerView> banner;
    qint64 clearedAt = -1;
    banner.emplace(StatusBannerView::Hooks{[&](bool showing) { state.isShowingBanner = showing; },
                                           [&] {
                                               state.message.reset();
                                               state.timeout.reset();
                                               // Records the fake time of the clear, which is
                                               // compared with clearedAtMs at the end.
                                               clearedAt = clock.now;
                                               banner->follow(state.message, state.timeout);
                                           },
                                           clock.callLaterFunction()});
    for (const Step &step : c.steps) {
        clock.advanceTo(step.atMs);
        if (step.message) {
            state.message = step.message;
            state.timeout = step.timeout;
            banner->follow(state.message, state.timeout);
            EXPECT_TRUE(state.isShowingBanner);
            EXPECT_EQ(banner->message(), *step.message);
        }
    }
    // 60000 ms lies far past every case's time-out (the longest is 10 s), so any pending timer has
    // fired by now.
    clock.advanceTo(60000);
    EXPECT_EQ(clearedAt, c.clearedAtMs) << c.name;
    // A case that expects no clear (-1) must leave the banner showing.
    EXPECT_EQ(banner->isShowing(), c.clearedAtMs < 0) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Banners, StatusBannerTimerTest,
    ::testing::Values(
        TimerCase{"alone", {{0, QStringLiteral("Check your e-mail"), 3.0}}, 3000},
        // The second text replaces the first in place and starts no timer of its own.
        TimerCase{"second at 2 s", {{0, QStringLiteral("first"), 3.0}, {2000, QStringLiteral("second"), 10.0}}, 3000},
        TimerCase{"no time-out", {{0, QStringLiteral("stays"), std::nullopt}}, -1}),
    [](const auto &info) {
        // Test names may only hold letters, digits and underscores, so "second at 2 s" becomes
        // "second_at_2_s".
        std::string name = info.param.name;
        std::replace_if(
            name.begin(), name.end(), [](char ch) { return !std::isalnum(uint8_t(ch)); }, '_');
        return name;
    });

TEST(StatusBannerViewTest, timerOfAnEarlierBannerLeavesALaterOneAlone)
{
    FakeClock clock;
    int cleared = 0;
    StatusBannerView banner(StatusBannerView::Hooks{{}, [&] { ++cleared; }, clock.callLaterFunction()});
    banner.follow(QStringLiteral("first"), 3.0);
    clock.advanceTo(1000);
    // Passing no values stands for the state being cleared. The first banner's 3 s timer comes due
    // at 3000, after "second" is shown at 2000 with no time-out, and it must not clear that
    // banner.
    banner.follow(std::nullopt, std::nullopt); // cleared from elsewhere
    clock.advanceTo(2000);
    banner.follow(QStringLiteral("second"), std::nullopt);
    clock.advanceTo(10000);
    EXPECT_EQ(cleared, 0);
    EXPECT_TRUE(banner.isShowing());
}

// The card carries the application's own icon, not the generic information sign.
TEST(StatusBannerViewTest, showsTheApplicationsIcon)
{
    // Empty hooks are enough because only the child icon label is inspected.
    StatusBannerView banner({});
    const auto *icon = banner.findChild<QLabel *>(QStringLiteral("status-banner-icon"));
    ASSERT_NE(icon, nullptr);
    // Both images are converted to ARGB32 so the comparison is about pixels, not storage format.
    const QImage shown = icon->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage expected = AppIcon::icon()
                                .pixmap(StatusBannerView::kIconSide, StatusBannerView::kIconSide)
                                .toImage()
                                .convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(shown, expected);
}

} // namespace
