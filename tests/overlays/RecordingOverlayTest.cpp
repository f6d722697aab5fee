/*
 * Checks the recording overlay's pieces against the three overlay settings: bar count and
 * placement from WaveformGeometry, turning level readings into bar levels, the sample buffer kept
 * by VoiceWaveformOverlayView, the elapsed-time label and its timer, and the pixels
 * VoiceWaveformView draws. Each test writes the settings into a scratch UserDefaults through
 * settings() before building a model from it. As the sample test shows, the model also picks up
 * settings changed later, when the next sample arrives.
 */
#include "overlays/RecordingTimerModel.h"
#include "overlays/RecordingTimerSubView.h"
#include "overlays/VoiceWaveformOverlayView.h"
#include "overlays/VoiceWaveformView.h"
#include "overlays/WaveformGeometry.h"

#include "audio/RecordingAudio.h"
#include "core/UserDefaults.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace std::chrono_literals;

namespace {

class RecordingOverlayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // clear() runs after the built-in defaults are registered, so each test starts from an
        // emptied store that reads through to the built-in values.
        defaults.registerDefaults(UserDefaults::builtInDefaults());
        defaults.clear();
    }

    // Writes the three keys the overlay reads. Call it before constructing a
    // VoiceWaveformOverlayView, or before the next addSample on one already built.
    void settings(int size, bool aiTools, bool timer)
    {
        defaults.setValue(QStringLiteral("overlaySize"), size);
        defaults.setValue(QStringLiteral("floatingRecordShowAITools"), aiTools);
        defaults.setValue(QStringLiteral("showRecordingTimer"), timer);
    }

    UserDefaults defaults{QStringLiteral("OrdellaTest"), QStringLiteral("RecordingOverlayTest")};
};

TEST_F(RecordingOverlayTest, BarCountsAndPlacesFollowTheSettings)
{
    struct Case {
        int size;
        bool aiTools;
        bool timer;
        int count;
        double firstX;
    };
    // With the timer inset at size 112, bars start at 36 and step by 8, so 7 bars run from 36 to
    // 84 and the last ends at 87. AI tools move the start to 46 and leave room for 5 (46 to 78).
    // With neither, the start is 2 and 11 bars fit (2 to 82). At size 60 no bar fits.
    const Case cases[] = {
        {112, false, true, 7, 36},  // default: 36, 44, ... 84
        {112, true, true, 5, 46},   // AI tools on
        {112, true, false, 5, 46},  // AI tools on, timer ignored
        {112, false, false, 11, 2}, // neither
        {60, false, true, 0, 36},   // free width 2: no bar
        {128, false, true, 9, 36},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " tools " << c.aiTools << " timer " << c.timer);
        settings(c.size, c.aiTools, c.timer);
        const auto insets = WaveformGeometry::insets(c.aiTools, c.timer);
        // The third argument, 8, matches the 8-pixel step between neighbouring barX positions, and
        // the model must reach the same count from the stored settings.
        EXPECT_EQ(WaveformGeometry::waveformBarCount(insets.left, insets.right, 8, c.size), c.count);
        EXPECT_EQ(WaveformGeometry::barX(insets.left, 0), c.firstX);
        VoiceWaveformOverlayView model(defaults);
        EXPECT_EQ(model.barCount(), c.count);
        if (c.count > 0) {
            // The last bar ends inside the right inset's edge.
            EXPECT_LE(WaveformGeometry::barX(insets.left, c.count - 1) + 3, c.size - insets.right - 2);
        }
    }
    const auto insets = WaveformGeometry::insets(false, true);
    std::vector<double> xs;
    for (int i = 0; i < 7; ++i)
        xs.push_back(WaveformGeometry::barX(insets.left, i));
    EXPECT_EQ(xs, (std::vector<double>{36, 44, 52, 60, 68, 76, 84}));
    // Full level gives 84 of the 112 pixels. The smallest accepted level, 1e-8 from a -160
    // reading, still draws a 2-pixel bar.
    EXPECT_DOUBLE_EQ(WaveformGeometry::barHeight(112, 1.0f), 84);
    EXPECT_DOUBLE_EQ(WaveformGeometry::barHeight(112, 1e-8f), 2);
}

TEST_F(RecordingOverlayTest, ReadingsBecomeLevelsAndBadOnesAreDropped)
{
    struct Case {
        float reading;
        std::optional<float> level;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // Accepted readings run from -160 to 0 and map as 10^(reading/20): -20 gives 0.1 and -160
    // gives 1e-8. Anything above 0, below -160 or not finite yields no level.
    const Case cases[] = {
        {0.0f, 1.0f},
        {-20.0f, 0.1f},
        {-160.0f, 1e-8f},
        {0.5f, std::nullopt},
        {-161.0f, std::nullopt},
        {-inf, std::nullopt},
        {inf, std::nullopt},
        {std::numeric_limits<float>::quiet_NaN(), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reading);
        const auto level = WaveformGeometry::levelForReading(c.reading);
        ASSERT_EQ(level.has_value(), c.level.has_value());
        if (level) {
            // The tolerance is relative, since an absolute one would swallow 1e-8 entirely.
            EXPECT_NEAR(*level, *c.level, *c.level * 1e-5);
        }
    }

    settings(112, false, true);
    VoiceWaveformOverlayView model(defaults);
    // One reading fills the buffer to the bar count at once: six zeros ahead of the new 0.1.
    model.process(-20.0f);
    ASSERT_EQ(model.samples().size(), 7u);
    EXPECT_EQ(std::vector<float>(model.samples().begin(), model.samples().end() - 1), std::vector<float>(6, 0.0f));
    EXPECT_NEAR(model.samples().back(), 0.1f, 1e-6);
    const auto before = model.samples();
    // Dropped readings must push nothing, not even a zero, so the buffer stays exactly as it was.
    for (float bad : {0.5f, -161.0f, -inf, std::numeric_limits<float>::quiet_NaN()})
        model.process(bad);
    EXPECT_EQ(model.samples(), before);
}

TEST_F(RecordingOverlayTest, SamplesFollowTheBarCountNewestLast)
{
    settings(112, false, true);
    VoiceWaveformOverlayView model(defaults);
    // Nine samples into seven slots keep 0.3 through 0.9, oldest first.
    for (int i = 1; i <= 9; ++i)
        model.addSample(float(i) / 10);
    ASSERT_EQ(model.samples().size(), 7u);
    EXPECT_FLOAT_EQ(model.samples().front(), 0.3f);
    EXPECT_FLOAT_EQ(model.samples().back(), 0.9f);
    // More room: the next sample pads with zeros in front; less room trims the oldest.
    settings(112, false, false);
    model.addSample(1.0f);
    // The seven kept values plus the new 1.0 make eight, so three zeros lead and 0.3 moves to
    // index 3.
    ASSERT_EQ(model.samples().size(), 11u);
    EXPECT_EQ(model.samples()[2], 0.0f);
    EXPECT_FLOAT_EQ(model.samples()[3], 0.3f);
    settings(60, false, true);
    model.addSample(0.5f);
    // A zero bar count leaves no samples at all.
    EXPECT_TRUE(model.samples().empty());
}

TEST_F(RecordingOverlayTest, ElapsedTimeIsFormattedInMinutesAndSeconds)
{
    // Fractions are truncated (0.99 and 61.5 round down), minutes do not roll into hours (6000 s
    // is 100:00), and negative time shows as 00:00.
    const std::pair<double, const char *> cases[] = {{0, "00:00"},     {0.99, "00:00"}, {59, "00:59"},
                                                     {61.5, "01:01"},  {3599, "59:59"}, {3600, "60:00"},
                                                     {6000, "100:00"}, {-1, "00:00"}};
    for (const auto &[seconds, text] : cases)
        EXPECT_EQ(RecordingTimerSubView::formatElapsed(seconds), QString::fromLatin1(text)) << seconds;
}

TEST_F(RecordingOverlayTest, TheTimerCountsFromTheRecordingsStartOnTheSteadyClock)
{
    auto now = std::chrono::steady_clock::time_point(100s);
    // The injected clock stays at 100 s, so elapsed time depends only on the start point passed
    // in: 75.4 s back truncates to 75, and stop() resets it to 0.
    RecordingTimerModel timer([&now] { return now; });
    // An overlay rebuilt 75.4 s into the recording goes on from there, not from 00:00.
    timer.start(now - 75400ms);
    EXPECT_EQ(timer.elapsedTime(), 75);
    timer.stop();
    EXPECT_EQ(timer.elapsedTime(), 0);

    // On the real clock, the label moves on within a little more than a second.
    RecordingTimerModel real;
    // Started 2.5 s in the past, the real-clock timer reads 2 and must reach 3 about half a second
    // later, well inside the 2 s wait.
    real.start(std::chrono::steady_clock::now() - 2500ms);
    EXPECT_EQ(real.elapsedTime(), 2);
    EXPECT_TRUE(QTest::qWaitFor([&] { return real.elapsedTime() == 3; }, 2000));
}

TEST_F(RecordingOverlayTest, AFallbackRecorderCountsTimeButShowsNoBars)
{
    settings(112, false, true);
    VoiceWaveformOverlayView model(defaults);
    RecordingAudio fallback(QStringLiteral("/tmp/fallback.wav"));
    // Connecting to this recorder starts the elapsed timer but not the level timer, so no samples
    // are taken and no bars appear.
    model.connect(&fallback);
    EXPECT_FALSE(model.isLevelTimerRunning());
    EXPECT_TRUE(model.timerModel().isRunning());
    EXPECT_TRUE(model.samples().empty());
}

TEST_F(RecordingOverlayTest, RenderedBarsAndLabelAreWhereTheyBelong)
{
    settings(112, false, true);
    auto model = std::make_unique<VoiceWaveformOverlayView>(defaults);
    // Six bars at 0.5 and the newest at 1.0, so the full-height bar lands in the last slot, at x
    // 84.
    for (int i = 0; i < 7; ++i)
        model->addSample(i == 6 ? 1.0f : 0.5f);
    VoiceWaveformView view(std::move(model));
    view.resize(112, 112);
    QImage image(112, 112, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);

    // The newest (loudest) bar, 84 high, at x 84: primary colour on top, secondary at the bottom.
    const QColor top = image.pixelColor(85, 15);
    const QColor bottom = image.pixelColor(85, 96);
    EXPECT_GT(top.red(), 200);
    EXPECT_LT(bottom.red(), 120);
    EXPECT_GT(bottom.blue(), 180);
    EXPECT_EQ(image.pixelColor(85, 12).alpha(), 0); // above the bar
    // A 42-high bar at 36, nothing between the bars.
    EXPECT_EQ(image.pixelColor(37, 56).alpha(), 255);
    EXPECT_EQ(image.pixelColor(37, 30).alpha(), 0);
    EXPECT_EQ(image.pixelColor(41, 56).alpha(), 0);
    // The label: the secondary colour at its left edge.
    EXPECT_EQ(image.pixelColor(1, 56).rgb(), QColor(97, 22, 219).rgb());
    // The drawn region is what the window keeps.
    const QRegion drawn = view.drawnRegion();
    // Points inside a bar and inside the label stay in the region. The gap between bars and the
    // empty corner are left out.
    EXPECT_TRUE(drawn.contains(QPoint(85, 15)));
    EXPECT_TRUE(drawn.contains(QPoint(1, 56)));
    EXPECT_FALSE(drawn.contains(QPoint(41, 56)));
    EXPECT_FALSE(drawn.contains(QPoint(2, 2)));
}

} // namespace
