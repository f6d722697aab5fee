#pragma once

#include "audio/FilesMenuRecordingMode.h"

#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class AudioCapture;
class AudioSources;
class SerialWorker;
struct CaptureStreamsSession;

// The Files window's capture streams: the computer's audio (the default sink's monitor) into
// "<base>_sys.caf" and the microphone (the default source) into "<base>_mic.caf", each unmixed in its
// own Opus file. Start and stop return at once and run in order on the audio worker; stop reports the
// two files on the GUI thread only after both are complete. (The name is kept from the design this
// follows; on Linux it captures through the sound server.)
class ScreenCaptureKitManager : public QObject {
    Q_OBJECT

public:
    // Mic file, system-audio file.
    using StopCompletion = std::function<void(std::optional<QUrl> microphone, std::optional<QUrl> systemAudio)>;
    using StartCompletion = std::function<void(bool started)>;

    static ScreenCaptureKitManager &shared();
    ScreenCaptureKitManager(AudioSources &sources, std::shared_ptr<AudioCapture> capture,
                            std::shared_ptr<SerialWorker> worker, QObject *parent = nullptr);
    ~ScreenCaptureKitManager() override;

    // `done` (optional) learns on the GUI thread whether the streams run.
    void startRecording(const QUrl &path, FilesMenuRecordingMode mode, StartCompletion done = {});
    void stopRecording(StopCompletion done);

    // "<base>_mic.caf" and "<base>_sys.caf" for a base path, its extension replaced.
    static QUrl microphoneFileURL(const QUrl &basePath);
    static QUrl systemAudioFileURL(const QUrl &basePath);

private:
    std::shared_ptr<SerialWorker> m_worker;
    AudioSources &m_sources;
    std::shared_ptr<AudioCapture> m_capture;
    std::shared_ptr<CaptureStreamsSession> m_session; // touched on the worker only
};
