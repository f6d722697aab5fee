#pragma once

#include <QString>

#include <memory>

// Plays short event sounds of the desktop's sound theme (freedesktop sound-theme ids such as
// "dialog-error"). Fire and forget: nothing waits for a sound, a missing sound plays nothing.
class SoundEventPlayer {
public:
    virtual ~SoundEventPlayer() = default;
    virtual void play(const QString &soundThemeId) = 0;

    // libcanberra through the sound server.
    static std::shared_ptr<SoundEventPlayer> createDefault();
};
