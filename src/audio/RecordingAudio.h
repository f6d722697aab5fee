#pragma once

#include "core/TimeElapsed.h"
#include "core/Valid_kAudioFormatOpusSamplingRates.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class AudioCapture;
class SerialWorker;
struct RecordingSession;

// One microphone recording into one Opus ".caf" file (16 kHz, mono, 16 kbit/s) from the sound server's
// default source. record() and stop() return at once; the work runs in order on the audio worker
// thread, so a stop asked for while the start is still preparing stops the recording right after it.
// The end is reported once, on the GUI thread, through onRecordingCompletion (URL, success): after the
// file is complete, or with success false when the recording could not be started or the file could
// not be written (then writeError() says why and the file keeps what was written, or does not exist
// when it could not be created). A write that
// fails while recording (a full disk) ends the recording at once.
class RecordingAudio : public QObject {
    Q_OBJECT

public:
    using Completion = std::function<void(const QUrl &url, bool success)>;

    explicit RecordingAudio(const QString &path, QObject *parent = nullptr);
    RecordingAudio(const QString &path, std::shared_ptr<AudioCapture> capture, std::shared_ptr<SerialWorker> worker,
                   QObject *parent = nullptr);
    ~RecordingAudio() override;

    const QUrl &url() const { return m_url; }
    int bitRate() const { return m_bitRate; }
    Valid_kAudioFormatOpusSamplingRates sampleRate() const { return m_sampleRate; }
    int channels() const { return m_channels; }

    // Set by the owner before record(); called on the GUI thread.
    Completion onRecordingCompletion;

    void record(const QUuid &requestID, const TimeElapsed &stopwatch);
    void stop();
    void stopAndDiscard();
    // Why the file could not be written, for the completion being delivered (GUI thread).
    const std::optional<QString> &writeError() const { return m_writeError; }

    // The recorder's meters (any thread): true while samples are being captured.
    bool isRecording() const;
    // Takes a reading of the samples since the last one (like a recorder's updateMeters()).
    void updateMeters();
    // dBFS of channel 0 at the last reading; none when nothing is recording.
    std::optional<float> averagePower() const;
    std::optional<float> peakPower() const;
    // Seconds from record() to the first captured samples, once there were some.
    std::optional<double> firstSampleLatency() const;
    // When record() was called (steady clock); none before.
    std::optional<std::chrono::steady_clock::time_point> recordStartTime() const;

private:
    void deliverCompletion(bool success, const std::optional<QString> &writeError);

    const QUrl m_url;
    const int m_bitRate = 16000;
    const Valid_kAudioFormatOpusSamplingRates m_sampleRate = Valid_kAudioFormatOpusSamplingRates::hz16000;
    const int m_channels = 1;
    std::shared_ptr<SerialWorker> m_worker;
    std::shared_ptr<RecordingSession> m_session;
    std::optional<QString> m_writeError;
};
