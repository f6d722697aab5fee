#pragma once

#include "audio/media/MediaError.h"
#include "audio/media/PcmAudio.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <span>
#include <variant>

// Reading and writing media files with FFmpeg: the length of any audio or video file, Opus ".caf"
// recordings (16 kHz, mono, 16 kbit/s) from PCM, and any file's audio back to mono PCM.
// Every function may run on any thread; failures are logged with the file's name and returned.
class MediaFile {
public:
    // Seconds of audio (or video) in the file; none for a missing, truncated or non-media file.
    static std::optional<double> duration(const QString &path);

    // Writes the samples (mono, at sampleRate) as a complete Opus ".caf" file at the recording format.
    static std::optional<MediaError> encodeOpusCaf(const QString &path, std::span<const float> samples, int sampleRate);
    static std::optional<MediaError> encodeOpusCaf(const QString &path, std::span<const int16_t> samples,
                                                   int sampleRate);

    // The file's first audio stream as mono float PCM at sampleRate (16 kHz by default).
    static std::variant<PcmAudio, MediaError> decode(const QString &path, int sampleRate = 16000);
};
