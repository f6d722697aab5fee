/*
 * Tests AudioPlaybackManager by encoding real Opus CAF files into a temporary directory and
 * playing them through a FakeAudioOutput. The fake records each playback's sample rate, volume,
 * samples and an alive flag, and finishCurrent() ends the current one. The play() helper turns the
 * callback-based playAudio into an optional answer, waiting for it and checking it came at most
 * once. The tests cover playback to the end, a second file ending the first, and bad inputs that
 * answer false while leaving the sound already playing untouched.
 */
#include "audio/AudioPlaybackManager.h"
#include "AudioTestSupport.h"
#include "audio/media/MediaFile.h"
#include "doubles/FakeAudioOutput.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace AudioTestSupport;

namespace {

class AudioPlaybackManagerTest : public ::testing::Test {
protected:
    // A constant 0.25 signal at 16 kHz, so 1.5 s gives 24000 samples. encodeOpusCaf returns an
    // error only on failure, hence the check for no value.
    QUrl recording(const QString &name, double seconds)
    {
        std::vector<float> samples(size_t(seconds * 16000), 0.25f);
        const QString path = m_dir.filePath(name);
        EXPECT_FALSE(MediaFile::encodeOpusCaf(path, samples, 16000).has_value());
        return QUrl::fromLocalFile(path);
    }
    // Asks for the file and waits for the answer; none when no answer came.
    static std::optional<bool> play(AudioPlaybackManager &manager, const QUrl &url)
    {
        std::optional<bool> answer;
        int answers = 0;
        // Counting every answer lets the helper catch a second callback for one request.
        manager.playAudio(url, [&](bool started) {
            answer = started;
            ++answers;
        });
        waitUntil([&] { return answer.has_value(); });
        pump(20); // a second answer would come with the same round of events
        EXPECT_LE(answers, 1);
        return answer;
    }
    QTemporaryDir m_dir;
    std::shared_ptr<FakeAudioOutput> m_output = std::make_shared<FakeAudioOutput>();
};

TEST_F(AudioPlaybackManagerTest, PlaysARecordingToItsEnd)
{
    AudioPlaybackManager manager(m_output);
    const QUrl a = recording(QStringLiteral("a.caf"), 1.5);
    ASSERT_EQ(play(manager, a), true);
    EXPECT_EQ(manager.currentURL(), a);
    ASSERT_EQ(m_output->played.size(), 1u);
    const auto &played = m_output->played.front();
    EXPECT_EQ(played.sampleRate, AudioPlaybackManager::kPlaybackRate);
    EXPECT_FLOAT_EQ(played.volume, 1.0f);
    // Length over rate must stay about 1.5 s at kPlaybackRate, so any resampling keeps the
    // duration.
    EXPECT_NEAR(double(played.samples.size()) / played.sampleRate, 1.5, 0.02);
    m_output->finishCurrent();
    // currentURL clears asynchronously after the output finishes, so the test waits for it.
    ASSERT_TRUE(waitUntil([&] { return !manager.currentURL(); }));
}

TEST_F(AudioPlaybackManagerTest, AStartedFileEndsTheOneThatPlayed)
{
    AudioPlaybackManager manager(m_output);
    const QUrl a = recording(QStringLiteral("a.caf"), 1.0);
    const QUrl b = recording(QStringLiteral("b.caf"), 1.0);
    ASSERT_EQ(play(manager, a), true);
    ASSERT_EQ(play(manager, b), true);
    // Starting b stopped a's playback in the output; it did not play alongside it.
    EXPECT_FALSE(*m_output->played[0].alive);
    EXPECT_EQ(manager.currentURL(), b);
    ASSERT_EQ(m_output->played.size(), 2u);
    manager.stop();
    EXPECT_FALSE(manager.currentURL());
    EXPECT_FALSE(*m_output->played[1].alive);
}

TEST_F(AudioPlaybackManagerTest, AFileThatCannotBeOpenedOrDecodedLeavesThePlayingSoundAlone)
{
    AudioPlaybackManager manager(m_output);
    const QUrl a = recording(QStringLiteral("a.caf"), 1.0);
    ASSERT_EQ(play(manager, a), true);

    QFile text(m_dir.filePath(QStringLiteral("text.caf")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not audio");
    text.close();
    // A damaged recording opens (its header and length are whole) but not one packet decodes.
    const QUrl damaged = recording(QStringLiteral("damaged.caf"), 1.0);
    ASSERT_TRUE(damageAudioPackets(damaged.toLocalFile()));
    ASSERT_TRUE(MediaFile::duration(damaged.toLocalFile()).has_value());
    // Four refusals: a text file, a missing file, a non-local URL, and a file that opens but has
    // no decodable packet.
    for (const QUrl &bad : {QUrl::fromLocalFile(text.fileName()), QUrl::fromLocalFile(m_dir.filePath("missing.caf")),
                            QUrl(QStringLiteral("https://example.com/a.caf")), damaged}) {
        SCOPED_TRACE(bad.toString().toStdString());
        EXPECT_EQ(play(manager, bad), false);
        EXPECT_FALSE(manager.currentURL());
        EXPECT_TRUE(*m_output->played[0].alive); // still playing, though no row shows it
    }
    // No failed request handed anything to the output.
    EXPECT_EQ(m_output->played.size(), 1u);
}

} // namespace
