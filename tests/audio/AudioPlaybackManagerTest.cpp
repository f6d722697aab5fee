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
    QUrl recording(const QString &name, double seconds)
    {
        std::vector<float> samples(size_t(seconds * 16000), 0.25f);
        const QString path = m_dir.filePath(name);
        EXPECT_FALSE(MediaFile::encodeOpusCaf(path, samples, 16000).has_value());
        return QUrl::fromLocalFile(path);
    }
    QTemporaryDir m_dir;
    std::shared_ptr<FakeAudioOutput> m_output = std::make_shared<FakeAudioOutput>();
};

TEST_F(AudioPlaybackManagerTest, PlaysARecordingToItsEnd)
{
    AudioPlaybackManager manager(m_output);
    const QUrl a = recording(QStringLiteral("a.caf"), 1.5);
    ASSERT_TRUE(manager.playAudio(a));
    EXPECT_EQ(manager.currentURL(), a);
    ASSERT_TRUE(waitUntil([&] { return m_output->played.size() == 1; }));
    const auto &played = m_output->played.front();
    EXPECT_EQ(played.sampleRate, AudioPlaybackManager::kPlaybackRate);
    EXPECT_FLOAT_EQ(played.volume, 1.0f);
    EXPECT_NEAR(double(played.samples.size()) / played.sampleRate, 1.5, 0.02);
    m_output->finishCurrent();
    ASSERT_TRUE(waitUntil([&] { return !manager.currentURL(); }));
}

TEST_F(AudioPlaybackManagerTest, AStartedFileEndsTheOneThatPlayed)
{
    AudioPlaybackManager manager(m_output);
    const QUrl a = recording(QStringLiteral("a.caf"), 1.0);
    const QUrl b = recording(QStringLiteral("b.caf"), 1.0);
    ASSERT_TRUE(manager.playAudio(a));
    ASSERT_TRUE(waitUntil([&] { return m_output->played.size() == 1; }));
    ASSERT_TRUE(manager.playAudio(b));
    EXPECT_FALSE(*m_output->played[0].alive);
    EXPECT_EQ(manager.currentURL(), b);
    ASSERT_TRUE(waitUntil([&] { return m_output->played.size() == 2; }));
    manager.stop();
    EXPECT_FALSE(manager.currentURL());
    EXPECT_FALSE(*m_output->played[1].alive);
}

TEST_F(AudioPlaybackManagerTest, AFileThatCannotBeOpenedLeavesThePlayingSoundAlone)
{
    AudioPlaybackManager manager(m_output);
    const QUrl a = recording(QStringLiteral("a.caf"), 1.0);
    ASSERT_TRUE(manager.playAudio(a));
    ASSERT_TRUE(waitUntil([&] { return m_output->played.size() == 1; }));

    QFile text(m_dir.filePath(QStringLiteral("text.caf")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not audio");
    text.close();
    for (const QUrl &bad : {QUrl::fromLocalFile(text.fileName()), QUrl::fromLocalFile(m_dir.filePath("missing.caf")),
                            QUrl(QStringLiteral("https://example.com/a.caf"))}) {
        EXPECT_FALSE(manager.playAudio(bad));
        EXPECT_FALSE(manager.currentURL());
    }
    EXPECT_TRUE(*m_output->played[0].alive); // still playing, though no row shows it
}

} // namespace
