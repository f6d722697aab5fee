#pragma once

#include "audio/media/CafStreamFile.h"
#include "audio/media/FFmpegHandles.h"
#include "audio/media/MediaError.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// Encodes mono PCM, pushed in pieces of any size, into an Opus ".caf" file at the recording format
// (16 kHz, one channel, 16 kbit/s). Input at another rate is resampled. The file is readable while it
// grows (up to about the last second, see CafStreamFile) and has its exact length after finish(). A
// writer destroyed unfinished, or whose writes failed, leaves what it wrote; discard() removes the file.
// Not thread-safe: one owner thread.
class OpusCafWriter {
public:
    OpusCafWriter();
    ~OpusCafWriter();
    OpusCafWriter(const OpusCafWriter &) = delete;
    OpusCafWriter &operator=(const OpusCafWriter &) = delete;

    // Encoder complexity 0-10. Speech at 16 kbit/s gains little above 1 while the cost doubles by 3
    // (bench/MediaBench.cpp); a recording must encode far faster than real time on one core.
    static constexpr int kDefaultComplexity = 1;

    std::optional<MediaError> open(const QString &path, int inputSampleRate, int complexity = kDefaultComplexity);
    std::optional<MediaError> write(std::span<const float> samples);
    std::optional<MediaError> write(std::span<const int16_t> samples);
    // Ends the file. After a failed write, closes it at its last whole packet and returns an error.
    std::optional<MediaError> finish();
    // Closes and removes the file.
    void discard();

    bool isOpen() const { return m_file.isOpen(); }
    bool isFinished() const { return m_finished; }
    QString path() const { return m_path; }
    // Samples at 16 kHz taken in so far (after resampling).
    int64_t samplesWritten() const { return m_samplesIn; }

private:
    std::optional<MediaError> encodeBuffered(bool flush);
    std::optional<MediaError> sendFrame(const float *samples, int count);
    std::optional<MediaError> drainPackets();
    std::optional<MediaError> fail(const QString &what);

    QString m_path;
    CafStreamFile m_file;
    FFmpeg::CodecContext m_encoder;
    FFmpeg::Resampler m_resampler;
    FFmpeg::Frame m_frame;
    FFmpeg::Packet m_packet;
    int m_inputRate = 0;
    std::vector<float> m_pending;
    std::vector<float> m_converted;
    int64_t m_samplesIn = 0;
    int64_t m_nextPts = 0;
    bool m_finished = false;
    bool m_failed = false;
};
