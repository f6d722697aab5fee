#pragma once

#include "audio/media/MediaError.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// A Core Audio Format file of variable-size packets that stays readable while it grows. The packet
// table sits before the audio data, in room reserved for it, and is brought up to date about once a
// second of audio (entries first, then its counts, then a data sync), so a file cut off by a crash, a
// kill or a full disk decodes up to the last update. When the room runs out, the file is rewritten
// once with four times as much (a new file renamed over the old one, so the old one stays whole).
// finish() leaves a regular finished file: exact packet table, data chunk with its size, and the
// unused room as a "free" chunk. The file is created 0600. Never deletes anything on its own.
class CafStreamFile {
public:
    struct Format {
        double sampleRate = 0;        // of the packets' frames (48 kHz for Opus)
        uint32_t formatId = 0;        // four characters, e.g. 'opus'
        uint32_t framesPerPacket = 0; // fixed frames per packet
        uint32_t channels = 1;        // 1 or 2
    };

    static constexpr int64_t kInitialTableRoom = 16 * 1024;

    CafStreamFile() = default;
    ~CafStreamFile(); // closes the file as it stands (readable up to the last update)
    CafStreamFile(const CafStreamFile &) = delete;
    CafStreamFile &operator=(const CafStreamFile &) = delete;

    std::optional<MediaError> create(const QString &path, const Format &format, int32_t primingFrames,
                                     int64_t tableRoom = kInitialTableRoom);
    // Appends one packet; updates the table on disk when a second of audio is waiting for it. After a
    // failed write the file is cut back to its last whole packet and takes no more packets.
    std::optional<MediaError> appendPacket(std::span<const uint8_t> packet);
    // Brings the table on disk up to date with every packet appended.
    std::optional<MediaError> commit();
    // The final table (with the exact number of frames) and sizes; closes the file.
    std::optional<MediaError> finish(int64_t validFrames);
    // Closes and removes the file (a recording that never started).
    void remove();

    bool isOpen() const { return m_fd >= 0; }
    int64_t packetCount() const { return m_packets; }
    int64_t committedPackets() const { return m_committedPackets; }
    int64_t tableRoom() const { return m_tableRoom; }

private:
    std::optional<MediaError> writeHeader(int fd, int64_t tableRoom, int64_t dataSize) const;
    std::optional<MediaError> writeCounts(int64_t packets, int64_t validFrames, int32_t remainder);
    std::optional<MediaError> grow(int64_t neededRoom);
    std::optional<MediaError> fail(const QString &what, int error);
    int64_t tableOffset() const;
    int64_t dataOffset() const;
    void close();

    QString m_path;
    Format m_format;
    int m_fd = -1;
    int32_t m_priming = 0;
    int64_t m_tableRoom = 0;
    std::vector<uint8_t> m_table; // the encoded packet sizes, all of them
    int64_t m_packets = 0;
    int64_t m_committedPackets = 0;
    size_t m_committedTableBytes = 0;
    int64_t m_dataBytes = 0;
    bool m_broken = false;
};
