/*
 * Declares the settings adapter. It borrows both the user defaults and the SoundHelper, so both
 * must outlive it and are read fresh on every call.
 */
#pragma once

#include "app/dictation/ports/DictationSettings.h"

class SoundHelper;
class UserDefaults;

// The flow's settings: the sound settings of SoundHelper, the rest from the user defaults.
class UserDefaultsDictationSettings : public DictationSettings {
public:
    UserDefaultsDictationSettings(UserDefaults &defaults, SoundHelper &sounds);

    bool soundEnabled() const override;
    bool playSoundOnRecordingStart() const override;
    QString recordingStartSoundName() const override;
    bool playSoundOnRecordingStop() const override;
    QString recordingStopSoundName() const override;
    int minimumRecordingDuration() const override;
    int tapAndRecordTimeoutMinutes() const override;
    int cttsSilenceTresholdMs() const override;
    bool floatingButtonActivation() const override;
    void setLastDetectedLanguageCode(const QString &code) override;

private:
    // Borrowed, never owned; holds the timing values and receives the last language written back.
    UserDefaults &m_defaults;
    // Borrowed; answers all the sound-related settings.
    SoundHelper &m_sounds;
};
