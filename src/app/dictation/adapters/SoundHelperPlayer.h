/*
 * Declares the sound-player adapter over a SoundHelper that it borrows.
 */
#pragma once

#include "app/dictation/ports/SoundPlayer.h"

class SoundHelper;

class SoundHelperPlayer : public SoundPlayer {
public:
    explicit SoundHelperPlayer(SoundHelper &sounds);
    void play(const QString &soundName) override;

private:
    /* A reference, so the SoundHelper must outlive the player. */
    SoundHelper &m_sounds;
};
