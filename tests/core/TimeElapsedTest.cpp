#include "core/TimeElapsed.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <thread>

TEST(TimeElapsed, MeasuresMonotonicSecondsAndRestarts)
{
    TimeElapsed watch(QStringLiteral("upload"));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_GE(watch.elapsedSeconds(), 0.03);
    EXPECT_LT(watch.elapsedSeconds(), 5.0);
    watch.restart();
    EXPECT_GE(watch.elapsedSeconds(), 0.0);
    EXPECT_LT(watch.elapsedSeconds(), 0.02);
}

TEST(TimeElapsed, ElapsedLineHasNameIntervalMessageAndOptionalTab)
{
    const TimeElapsed watch(QStringLiteral("request 42"));
    const QRegularExpression plain(QStringLiteral(R"(^END OF request 42 - time elapsed: nanoseconds\(\d+\) done$)"));
    const QRegularExpression indented(
        QStringLiteral(R"(^\tEND OF request 42 - time elapsed: nanoseconds\(\d+\) done$)"));
    EXPECT_TRUE(plain.match(watch.elapsedLine(QStringLiteral("done"))).hasMatch());
    EXPECT_TRUE(indented.match(watch.elapsedLine(QStringLiteral("done"), true)).hasMatch());
}
