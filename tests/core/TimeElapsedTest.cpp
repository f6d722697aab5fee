/*
 * Checks TimeElapsed through an injected clock so elapsed times are exact: seconds since start or
 * restart, and the log line with name, interval in nanoseconds and message. ManualClock gives
 * TimeElapsed a callable that reads its own now field, so moving that field moves the watch.
 */
#include "core/TimeElapsed.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// A clock the test moves by hand.
struct ManualClock {
    // Starts at an arbitrary non-zero point; only differences from it matter.
    std::chrono::steady_clock::time_point now{std::chrono::seconds(1000)};
    TimeElapsed::Clock reader()
    {
        // Captures this, so the clock must outlive any watch that uses it.
        return [this] { return now; };
    }
};

} // namespace

TEST(TimeElapsed, MeasuresSecondsFromStartAndRestarts)
{
    ManualClock clock;
    TimeElapsed watch(QStringLiteral("upload"), clock.reader());
    EXPECT_EQ(watch.elapsedSeconds(), 0.0);
    // 1500 ms after start reads as 1.5 seconds.
    clock.now += std::chrono::milliseconds(1500);
    EXPECT_DOUBLE_EQ(watch.elapsedSeconds(), 1.5);
    watch.restart();
    EXPECT_EQ(watch.elapsedSeconds(), 0.0);
    clock.now += std::chrono::milliseconds(30);
    EXPECT_DOUBLE_EQ(watch.elapsedSeconds(), 0.03);
}

TEST(TimeElapsed, TheSteadyClockNeverRunsBackwards)
{
    const TimeElapsed watch(QStringLiteral("upload"));
    const double first = watch.elapsedSeconds();
    EXPECT_GE(first, 0.0);
    EXPECT_GE(watch.elapsedSeconds(), first);
}

TEST(TimeElapsed, ElapsedLineHasNameIntervalMessageAndOptionalTab)
{
    ManualClock clock;
    const TimeElapsed watch(QStringLiteral("request 42"), clock.reader());
    // 1234567 ns is printed as a raw count, with no unit conversion.
    clock.now += std::chrono::nanoseconds(1234567);
    EXPECT_EQ(watch.elapsedLine(QStringLiteral("done")),
              QStringLiteral("END OF request 42 - time elapsed: nanoseconds(1234567) done"));
    EXPECT_EQ(watch.elapsedLine(QStringLiteral("done"), true),
              QStringLiteral("\tEND OF request 42 - time elapsed: nanoseconds(1234567) done"));
    const TimeElapsed real(QStringLiteral("request 43"));
    // The real clock's interval is unknown, so only the line's shape is matched.
    const QRegularExpression plain(QStringLiteral(R"(^END OF request 43 - time elapsed: nanoseconds\(\d+\) done$)"));
    EXPECT_TRUE(plain.match(real.elapsedLine(QStringLiteral("done"))).hasMatch());
}
