#pragma once

#include <QString>

#include <memory>

class SoundEventPlayer;
class UserDefaults;

// The sound settings and the one way to play the application's named sounds. Event sounds follow
// "soundEnabled"; the recording start and stop sounds follow their own switches.
class SoundHelper {
public:
    static constexpr auto kSoundEnabled = "soundEnabled";
    static constexpr auto kPlaySoundOnRecordingStart = "playSoundOnRecordingStart";
    static constexpr auto kRecordingStartSoundName = "recordingStartSoundName";
    static constexpr auto kPlaySoundOnRecordingStop = "playSoundOnRecordingStop";
    static constexpr auto kRecordingStopSoundName = "recordingStopSoundName";

    static SoundHelper &shared();
    SoundHelper(UserDefaults &defaults, std::shared_ptr<SoundEventPlayer> player);

    bool soundEnabled() const;
    bool playSoundOnRecordingStart() const;
    QString recordingStartSoundName() const;
    bool playSoundOnRecordingStop() const;
    QString recordingStopSoundName() const;

    // Plays the named sound once whatever the switches say (the settings' preview); an unknown name
    // plays nothing. Returns whether a sound was handed to the player.
    bool playSound(const QString &soundName) const;
    // Refusals, errors and confirmations: only when "soundEnabled" is on.
    bool playEventSound(const QString &soundName) const;
    bool playRecordingStartSound() const;
    bool playRecordingStopSound() const;

private:
    UserDefaults &m_defaults;
    std::shared_ptr<SoundEventPlayer> m_player;
};
