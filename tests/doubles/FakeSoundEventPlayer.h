#pragma once

#include "platform/SoundEventPlayer.h"

#include <QStringList>

// Remembers the sound-theme ids it was asked to play.
class FakeSoundEventPlayer : public SoundEventPlayer {
public:
    void play(const QString &soundThemeId) override { played << soundThemeId; }
    QStringList played;
};
