#pragma once

#include <QString>

// Plays a named system sound ("Basso", "Pop", "Blow", …).
class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    virtual void play(const QString &soundName) = 0;
};
