/*
 * Tests AudioLevelTap fed by a FakeAudioCapture, with its work done on a SerialWorker. start()
 * takes a level callback, given a dB value and a timestamp per buffer, and a failure callback. The
 * tests check that levels reach the GUI thread in time order with the expected value, that stop()
 * halts capture and drops posts still queued, and that a refused stream is reported once with no
 * levels.
 */
#include "audio/AudioLevelTap.h"
#include "audio/SerialWorker.h"

#include "doubles/FakeAudioCapture.h"

#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

TEST(AudioLevelTap, MeasuresEachBufferAndHandsTheLevelsToTheGuiThread)
{
    auto capture = std::make_shared<FakeAudioCapture>();
    AudioLevelTap tap(capture, std::make_shared<SerialWorker>("test level tap"));
    std::vector<float> levels;
    std::vector<std::chrono::milliseconds> times;
    QString failure;
    tap.start(
        [&](float db, std::chrono::milliseconds at) {
            EXPECT_EQ(QThread::currentThread(), qApp->thread());
            levels.push_back(db);
            times.push_back(at);
        },
        [&](const QString &reason) { failure = reason; });
    // Waits for at least three buffers, so the value and ordering checks cover more than one
    // delivery.
    ASSERT_TRUE(QTest::qWaitFor([&] { return levels.size() >= 3; }, 10000));
    // The fake's default: a 440 Hz tone at half scale, mean square 0.125.
    for (const float db : levels)
        EXPECT_NEAR(db, 20.0f * std::log10(0.125f), 0.2f);
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
    EXPECT_TRUE(failure.isEmpty());

    tap.stop();
    EXPECT_TRUE(QTest::qWaitFor([&] { return capture->running() == 0; }, 5000));
    EXPECT_EQ(capture->running(), 0);
    // Whatever the stopped stream had already posted is dropped, not delivered.
    const std::size_t seen = levels.size();
    // Runs events already queued by the stopped stream; the count must not grow.
    QCoreApplication::processEvents();
    EXPECT_EQ(levels.size(), seen);
}

// With refuseWith set, the fake refuses to start. The failure arrives once with the fake's reason,
// and no level is ever delivered.
TEST(AudioLevelTap, ARefusedStreamIsReportedOnce)
{
    auto capture = std::make_shared<FakeAudioCapture>();
    capture->refuseWith = QStringLiteral("no such source");
    AudioLevelTap tap(capture, std::make_shared<SerialWorker>("test level tap"));
    QStringList failures;
    int levels = 0;
    tap.start([&](float, std::chrono::milliseconds) { ++levels; }, [&](const QString &r) { failures.append(r); });
    EXPECT_TRUE(QTest::qWaitFor([&] { return failures.size() == 1; }, 5000));
    ASSERT_EQ(failures.size(), 1);
    EXPECT_EQ(failures[0], QStringLiteral("no such source"));
    EXPECT_EQ(levels, 0);
}
