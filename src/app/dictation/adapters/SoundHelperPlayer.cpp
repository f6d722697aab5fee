/*
 * Plays a sound by passing its name unchanged to the borrowed SoundHelper.
 */
#include "app/dictation/adapters/SoundHelperPlayer.h"

#include "audio/SoundHelper.h"

SoundHelperPlayer::SoundHelperPlayer(SoundHelper &sounds) : m_sounds(sounds) {}

void SoundHelperPlayer::play(const QString &soundName)
{
    m_sounds.playSound(soundName);
}
