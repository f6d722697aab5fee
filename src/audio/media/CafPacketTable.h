#pragma once

#include "audio/media/MediaError.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <variant>

// The parts of a Core Audio Format file's header that FFmpeg does not use: the audio description
// and the packet table, whose priming and remainder frames give the exact length of the audio.
struct CafPacketTable {
    double sampleRate = 0; // of the audio description ("desc")
    uint32_t formatId = 0; // four characters, e.g. 'opus'
    uint32_t framesPerPacket = 0;
    uint32_t channels = 0;
    bool hasPacketTable = false;
    int64_t packetCount = 0;
    int64_t validFrames = 0;
    int32_t primingFrames = 0;
    int32_t remainderFrames = 0;
    int64_t packetTableOffset = -1; // file offset of the "pakt" chunk's header

    // Reads a CAF file's chunk list. A file that does not start with "caff" gives std::nullopt
    // (not a CAF file: other code decides); a CAF file whose chunks run past its end, or whose
    // variable-size packets have no packet table, gives an error.
    static std::optional<std::variant<CafPacketTable, MediaError>> read(const QString &path);

    std::optional<double> exactDuration() const;
};
