#pragma once

// The one recording format: Opus in a Core Audio Format file, 16 kHz, mono, 16 kbit/s.
namespace RecordingFormat {
inline constexpr int kSampleRate = 16000;
inline constexpr int kChannels = 1;
inline constexpr int kBitRate = 16000;
inline constexpr const char *kFileExtension = ".caf";
} // namespace RecordingFormat
