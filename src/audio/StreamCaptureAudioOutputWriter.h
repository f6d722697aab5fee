#pragma once

#include "audio/PowerMeter.h"
#include "audio/media/OpusCafWriter.h"
#include "platform/AudioCapture.h"

#include <QUrl>

#include <atomic>
#include <memory>
#include <optional>

// One capture stream written, unmixed, into its own Opus ".caf" file (16 kHz, mono, 16 kbit/s).
// Used from the audio worker thread; the samples arrive on the capture thread.
class StreamCaptureAudioOutputWriter {
public:
    explicit StreamCaptureAudioOutputWriter(const QUrl &outputURL);
    ~StreamCaptureAudioOutputWriter();

    const QUrl &outputURL() const { return m_outputURL; }

    // Opens the file and starts recording `sourceName` (empty: the default source).
    std::optional<QString> start(AudioCapture &capture, const QString &sourceName, const QString &streamName);
    // Stops the stream and completes the file (header and packet table); safe to call twice.
    std::optional<QString> finish();
    // Stops and removes the file (a start that failed).
    void discard();

    long long samplesWritten() const { return m_samples; }

private:
    QUrl m_outputURL;
    std::unique_ptr<OpusCafWriter> m_writer;
    std::unique_ptr<AudioCaptureStream> m_stream;
    std::optional<QString> m_writeError; // capture thread while the stream runs
    std::atomic<long long> m_samples{0};
};
