#pragma once

#include "app/dictation/ports/ContinuousSpeech.h"
#include "app/dictation/ports/DictationError.h"
#include "app/dictation/ports/DictationRecorder.h"
#include "app/dictation/ports/TranscriptionUploader.h"

#include <QObject>
#include <QTimer>
#include <QUuid>
#include <QVariantMap>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AudioLevelSource;
class DictationAppState;
class DictationRecorderFactory;
class DictationSettings;
class ErrorPresenter;
class HistoryWriter;
class MonotonicClock;

// Continuous voice to text: listens without a key held, cuts the speech into utterances at pauses and
// transcribes and inserts each one. The levels of the microphone calibrate a voice threshold (2 s) and
// then tell speech from silence; each utterance has a recorder of its own. An utterance without a buffer
// above the threshold never leaves the machine: its file is removed. The others are uploaded with this
// manager's own uploader in the order they were spoken, one at a time and no faster than the rate limit
// allows; one that ends sooner waits, it is never dropped.
// Everything runs on the GUI thread: the level source and the recorders only hand their results to it.
class ContinuousSpeechManager : public QObject, public ContinuousSpeech {
    Q_OBJECT

public:
    struct Services {
        AudioLevelSource &levels;
        DictationRecorderFactory &recorders;
        std::unique_ptr<TranscriptionUploader> uploader;
        HistoryWriter &history;
        ErrorPresenter &alerts;
        DictationSettings &settings;
        DictationAppState &appState;
        MonotonicClock &clock;
        // The flow's paste step (substitutions, then insertion into the application in front).
        std::function<void(const QString &text)> paste;
        // Monitoring ended by itself (the microphone failed), so the flow can return to idle.
        std::function<void()> stoppedByFailure;
    };

    static constexpr float kDefaultThresholdDb = -40.0f;
    static constexpr std::chrono::milliseconds kCalibrationDuration{2000};
    // Utterances waiting for the uploader beyond this many lose their oldest silent one (one begun during
    // the calibration counts as spoken).
    static constexpr std::size_t kMaxWaitingUploads = 2;

    explicit ContinuousSpeechManager(Services services, QObject *parent = nullptr);
    ~ContinuousSpeechManager() override;

    bool isActive() const override { return m_active; }
    void startMonitoring() override;
    void stopMonitoring() override;

    // One buffer's level (exposed for tests; the level source calls it).
    void handle(float db, std::chrono::milliseconds at);

    float thresholdInForce() const { return m_calibratedThreshold.value_or(kDefaultThresholdDb); }
    bool isCalibrating() const { return m_calibrating; }
    bool isRecording() const { return m_current.has_value(); }
    std::size_t pendingUploads() const { return m_queue.size(); }
    std::chrono::milliseconds minimumUploadInterval() const;

private:
    struct Utterance {
        QUuid requestId;
        QString filePath;
        std::chrono::milliseconds startedAt{0};
        // No level is judged during the calibration, so such an utterance may hold speech.
        bool startedWhileCalibrating = false;
        bool voiceDetected = false;
        bool stopped = false;
        // Its turn under the rate limit.
        std::chrono::milliseconds uploadNotBefore{0};

        bool mayHoldSpeech() const { return voiceDetected || startedWhileCalibrating; }
    };

    void startRecording();
    void stopRecording();
    void discardAndRestartRecording();
    void onRecordingCompletion(const QUuid &requestId, const QString &filePath, bool success);
    void onRecorderFailed(const QUuid &requestId, const QString &reason);
    void stopAfterFailure(const QString &reason);
    void releaseRecorder();
    void removeFile(const QString &filePath, const QString &why);

    void enqueue(const Utterance &utterance);
    void uploadNext();
    void handleResult(const Utterance &utterance, const std::optional<QVariantMap> &result,
                      std::optional<qint64> statusCode, const std::optional<DictationError> &error);

    Services m_services;
    bool m_active = false;

    // Calibration and detection.
    bool m_calibrating = false;
    std::optional<std::chrono::milliseconds> m_calibrationStart;
    std::vector<float> m_calibrationLevels;
    std::optional<float> m_calibratedThreshold;
    std::optional<std::chrono::milliseconds> m_lastLoudSampleTime;

    // The current utterance's recorder; set from its start until its file is complete.
    std::unique_ptr<DictationRecorder> m_recorder;
    std::optional<Utterance> m_current;
    std::optional<std::chrono::milliseconds> m_lastStopTimestamp;

    // Utterances waiting for their upload, in the order they were spoken.
    std::deque<Utterance> m_queue;
    bool m_uploading = false;
    // The turn of the utterance accepted last.
    std::optional<std::chrono::milliseconds> m_lastUploadTimestamp;
    // Waits out the rate limit once monitoring is off; while it runs, every level buffer checks again.
    QTimer m_rateLimitTimer;
};
