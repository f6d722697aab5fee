/*
 * Declares the adapter that owns one audio-subsystem recorder together with the callbacks it
 * reports to.
 */
#pragma once

#include "app/dictation/ports/DictationRecorder.h"

#include <memory>

class RecordingAudio;

// One dictation's recording through the audio subsystem's recorder.
class RecordingAudioRecorder : public DictationRecorder {
public:
    explicit RecordingAudioRecorder(const QString &filePath);
    ~RecordingAudioRecorder() override;

    void setCallbacks(Callbacks callbacks) override;
    void record(const QUuid &requestId) override;
    void stop() override;
    // The pointer stays valid only while this adapter lives.
    RecordingAudio *recordingAudio() const override { return m_recorder.get(); }

private:
    std::unique_ptr<RecordingAudio> m_recorder;
    Callbacks m_callbacks;
};
