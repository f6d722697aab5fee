/*
 * Checks `SoundHelper`, which reads its switches and sound names from a `UserDefaults` store and
 * plays through a fake player that records each theme sound id it is given. The fixture clears the
 * store before and after each test, so every test starts from the built-in defaults.
 * `SystemSoundTable` supplies the offered names and their mapping to freedesktop theme ids.
 */
#include "audio/SoundHelper.h"
#include "audio/SystemSoundTable.h"
#include "core/UserDefaults.h"
#include "doubles/FakeSoundEventPlayer.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

class SoundHelperTest : public ::testing::Test {
protected:
    void SetUp() override { m_defaults.clear(); }
    void TearDown() override { m_defaults.clear(); }
    UserDefaults m_defaults{QStringLiteral("OrdellaTest"), QStringLiteral("Sounds")};
    std::shared_ptr<FakeSoundEventPlayer> m_player = std::make_shared<FakeSoundEventPlayer>();
};

TEST_F(SoundHelperTest, WithTheDefaultsOnlyThePreviewPlays)
{
    SoundHelper sounds(m_defaults, m_player);
    // With every switch at its default, event, start and stop sounds return false and play
    // nothing. The playSound preview ignores the switches.
    EXPECT_FALSE(sounds.playEventSound(QStringLiteral("Basso")));
    EXPECT_FALSE(sounds.playRecordingStartSound());
    EXPECT_FALSE(sounds.playRecordingStopSound());
    EXPECT_TRUE(m_player->played.isEmpty());
    EXPECT_EQ(sounds.recordingStartSoundName(), QStringLiteral("Pop"));
    EXPECT_EQ(sounds.recordingStopSoundName(), QStringLiteral("Blow"));
    EXPECT_TRUE(sounds.playSound(QStringLiteral("Purr")));
    EXPECT_EQ(m_player->played, QStringList{QStringLiteral("dialog-information")});
}

TEST_F(SoundHelperTest, EventSoundsAndRecordingSoundsFollowTheirOwnSwitches)
{
    SoundHelper sounds(m_defaults, m_player);
    // Set after construction and still honoured, so the settings are read when each sound plays.
    m_defaults.setValue(QStringLiteral("playSoundOnRecordingStart"), true);
    m_defaults.setValue(QStringLiteral("recordingStartSoundName"), QStringLiteral("Glass"));
    EXPECT_TRUE(sounds.playRecordingStartSound()); // "soundEnabled" is off and does not matter here
    EXPECT_FALSE(sounds.playEventSound(QStringLiteral("Basso")));
    m_defaults.setValue(QStringLiteral("soundEnabled"), true);
    EXPECT_TRUE(sounds.playEventSound(QStringLiteral("Basso")));
    EXPECT_FALSE(sounds.playRecordingStopSound());
    // Glass, the start sound, maps to dialog-error and Basso maps to dialog-warning, in the order
    // they played.
    EXPECT_EQ(m_player->played, (QStringList{QStringLiteral("dialog-error"), QStringLiteral("dialog-warning")}));
    // An unknown name returns false and plays nothing, even with sound enabled.
    EXPECT_FALSE(sounds.playEventSound(QStringLiteral("NoSuchSound")));
    EXPECT_EQ(m_player->played.size(), 2);
}

TEST_F(SoundHelperTest, EveryOfferedNameMapsToASoundOfTheTheme)
{
    const QStringList names = SystemSoundTable::soundNames();
    EXPECT_EQ(names.size(), 14);
    const QDir theme(QStringLiteral("/usr/share/sounds/freedesktop/stereo"));
    for (const auto &name : names) {
        const auto id = SystemSoundTable::soundThemeId(name);
        ASSERT_TRUE(id.has_value()) << name.toStdString();
        // The theme files are checked only where the theme is installed, so machines without it
        // test just the mapping.
        if (theme.exists()) {
            EXPECT_TRUE(QFileInfo::exists(theme.filePath(*id + QStringLiteral(".oga")))) << id->toStdString();
        }
    }
    // Lookup is case-sensitive: "basso" has no id while "Basso" does.
    EXPECT_FALSE(SystemSoundTable::soundThemeId(QStringLiteral("basso")).has_value());
}

} // namespace
