/*
 * Reads the sound switches and sound names from the user defaults. To play a named sound, it looks
 * the name up in the sound table and hands the theme id to the event player. Construction
 * registers the fallback values: every switch off, "Pop" for the start sound and "Blow" for the
 * stop sound.
 */
#include "audio/SoundHelper.h"

#include "audio/AudioPlatform.h"
#include "audio/SystemSoundTable.h"
#include "core/UserDefaults.h"
#include "platform/SoundEventPlayer.h"

SoundHelper &SoundHelper::shared()
{
    static SoundHelper helper(UserDefaults::standard(), AudioPlatform::shared().soundEvents());
    return helper;
}

SoundHelper::SoundHelper(UserDefaults &defaults, std::shared_ptr<SoundEventPlayer> player)
    : m_defaults(defaults), m_player(std::move(player))
{
    m_defaults.registerDefaults({
        {QString::fromLatin1(kSoundEnabled), false},
        {QString::fromLatin1(kPlaySoundOnRecordingStart), false},
        {QString::fromLatin1(kRecordingStartSoundName), QStringLiteral("Pop")},
        {QString::fromLatin1(kPlaySoundOnRecordingStop), false},
        {QString::fromLatin1(kRecordingStopSoundName), QStringLiteral("Blow")},
    });
}

bool SoundHelper::soundEnabled() const
{
    return m_defaults.boolValue(QString::fromLatin1(kSoundEnabled));
}

bool SoundHelper::playSoundOnRecordingStart() const
{
    return m_defaults.boolValue(QString::fromLatin1(kPlaySoundOnRecordingStart));
}

QString SoundHelper::recordingStartSoundName() const
{
    return m_defaults.stringValue(QString::fromLatin1(kRecordingStartSoundName));
}

bool SoundHelper::playSoundOnRecordingStop() const
{
    return m_defaults.boolValue(QString::fromLatin1(kPlaySoundOnRecordingStop));
}

QString SoundHelper::recordingStopSoundName() const
{
    return m_defaults.stringValue(QString::fromLatin1(kRecordingStopSoundName));
}

bool SoundHelper::playSound(const QString &soundName) const
{
    // An unknown name or a missing player returns false without touching the player.
    const auto id = SystemSoundTable::soundThemeId(soundName);
    if (!id || !m_player)
        return false;
    m_player->play(*id);
    return true;
}

bool SoundHelper::playEventSound(const QString &soundName) const
{
    // Short-circuit: with "soundEnabled" off, the name is never looked up and false is returned.
    return soundEnabled() && playSound(soundName);
}

bool SoundHelper::playRecordingStartSound() const
{
    // The start and stop sounds depend only on their own switch, not on "soundEnabled"; the stored
    // name is read only when that switch is on.
    return playSoundOnRecordingStart() && playSound(recordingStartSoundName());
}

bool SoundHelper::playRecordingStopSound() const
{
    return playSoundOnRecordingStop() && playSound(recordingStopSoundName());
}
