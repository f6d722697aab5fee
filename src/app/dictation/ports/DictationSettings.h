#pragma once

#include <QString>

// The stored settings the dictation flow reads, with their documented defaults.
class DictationSettings {
public:
    virtual ~DictationSettings() = default;

    virtual bool soundEnabled() const = 0;
    virtual bool playSoundOnRecordingStart() const = 0;
    virtual QString recordingStartSoundName() const = 0;
    virtual bool playSoundOnRecordingStop() const = 0;
    virtual QString recordingStopSoundName() const = 0;
    // Milliseconds.
    virtual int minimumRecordingDuration() const = 0;
    virtual int tapAndRecordTimeoutMinutes() const = 0;
    // Silence in milliseconds that ends an utterance of continuous speech.
    virtual int cttsSilenceTresholdMs() const = 0;
    virtual bool floatingButtonActivation() const = 0;
    virtual void setLastDetectedLanguageCode(const QString &code) = 0;
};
