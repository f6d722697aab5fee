/*
 * Writes variable-size audio packets into a CAF file laid out at fixed offsets: the "caff" header,
 * "desc", "chan", a "pakt" chunk with reserved room for the packet table, then "data". create
 * writes the whole header with an open-ended data size. appendPacket writes each packet after the
 * data and keeps its size in memory as a variable-length entry; commit writes the new entries and
 * the counts to disk about once per second of audio. When the table outgrows its room, grow
 * rewrites the file with more room and renames it into place. finish turns the leftover gap into a
 * "free" chunk and writes the final sizes and counts.
 */
#include "audio/media/CafStreamFile.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int64_t kFileHeaderSize = 8;
constexpr int64_t kChunkHeaderSize = 12;
constexpr int64_t kDescOffset = kFileHeaderSize;
constexpr int64_t kDescSize = 32;
// The layout is fixed: desc at 8, chan at 8 + 12 + 32 = 52, pakt at 52 + 12 + 12 = 76.
constexpr int64_t kChanOffset = kDescOffset + kChunkHeaderSize + kDescSize;
constexpr int64_t kChanSize = 12;
constexpr int64_t kPaktOffset = kChanOffset + kChunkHeaderSize + kChanSize;
constexpr int64_t kPaktHeaderSize = 24;
constexpr int64_t kEditCountSize = 4;
// The channel layout tags written into the "chan" body; the channel count picks one.
constexpr uint32_t kLayoutMono = (100u << 16) | 1u;
constexpr uint32_t kLayoutStereo = (101u << 16) | 2u;
constexpr size_t kCopyBlock = 64 * 1024;

void put32(std::vector<uint8_t> &out, int64_t at, uint32_t value)
{
    qToBigEndian<quint32>(value, out.data() + at);
}

void put64(std::vector<uint8_t> &out, int64_t at, int64_t value)
{
    qToBigEndian<qint64>(value, out.data() + at);
}

void putTag(std::vector<uint8_t> &out, int64_t at, const char (&tag)[5])
{
    std::memcpy(out.data() + at, tag, 4);
}

// MPEG-4 style variable-length integer: seven bits a byte, most significant first.
void appendVarint(std::vector<uint8_t> &out, uint64_t value)
{
    uint8_t bytes[10];
    int n = 0;
    do {
        bytes[n++] = uint8_t(value & 0x7f);
        value >>= 7;
    } while (value != 0);
    // Every byte except the last carries 0x80 to mark that more bytes follow.
    while (n > 1)
        out.push_back(bytes[--n] | 0x80);
    out.push_back(bytes[0]);
}

bool writeAll(int fd, const void *data, size_t size, int64_t offset)
{
    const auto *bytes = static_cast<const uint8_t *>(data);
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, bytes, size, off_t(offset));
        // A write interrupted by a signal is retried at the same offset.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // pwrite returning 0 with bytes still left is reported as a full disk, so callers'
            // strerror has a meaningful errno.
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        // A short write advances the data pointer and the offset, then loops for the rest.
        bytes += n;
        size -= size_t(n);
        offset += n;
    }
    return true;
}

bool syncData(int fd)
{
    // fdatasync is retried while it is interrupted by a signal.
    while (::fdatasync(fd) != 0) {
        if (errno != EINTR)
            return false;
    }
    return true;
}

QString fileName(const QString &path)
{
    return path.section(QLatin1Char('/'), -1);
}

} // namespace

CafStreamFile::~CafStreamFile()
{
    close();
}

int64_t CafStreamFile::tableOffset() const
{
    return kPaktOffset;
}

int64_t CafStreamFile::dataOffset() const
{
    // Example: with the minimum room of 28 bytes, 76 + 12 + 24 + 28 + 12 + 4 = 156, which is where
    // the first packet's bytes go.
    return kPaktOffset + kChunkHeaderSize + kPaktHeaderSize + m_tableRoom + kChunkHeaderSize + kEditCountSize;
}

std::optional<MediaError> CafStreamFile::fail(const QString &what, int error)
{
    return MediaError{QStringLiteral("%1 %2: %3").arg(what, fileName(m_path), QString::fromLocal8Bit(strerror(error)))};
}

void CafStreamFile::close()
{
    // Resetting to -1 lets close run again harmlessly, as the destructor does after finish.
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

void CafStreamFile::remove()
{
    close();
    if (!m_path.isEmpty())
        ::unlink(QFile::encodeName(m_path).constData());
}

std::optional<MediaError> CafStreamFile::create(const QString &path, const Format &format, int32_t primingFrames,
                                                int64_t tableRoom)
{
    if (m_fd >= 0)
        return MediaError{QStringLiteral("create() called twice")};
    // Accepts only mono or stereo, a positive sample rate and a nonzero packet length.
    if (format.sampleRate <= 0 || format.framesPerPacket == 0 || format.channels < 1 || format.channels > 2)
        return MediaError{QStringLiteral("unsupported packet format")};
    m_path = path;
    m_format = format;
    m_priming = std::max(primingFrames, 0);
    // The room is at least one chunk header plus 16 bytes, so appendPacket's reserved "free"
    // header always fits.
    m_tableRoom = std::max<int64_t>(tableRoom, kChunkHeaderSize + 16);
    const QByteArray name = QFile::encodeName(path);
    // Recordings are private: created for the user alone, whatever the umask.
    m_fd = ::open(name.constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (m_fd < 0)
        return fail(QStringLiteral("cannot create"), errno);
    ::fchmod(m_fd, 0600);
    // A header failure unlinks the half-written file and closes it, so create can be called again.
    if (auto error = writeHeader(m_fd, m_tableRoom, -1)) {
        remove();
        return error;
    }
    return std::nullopt;
}

std::optional<MediaError> CafStreamFile::writeHeader(int fd, int64_t tableRoom, int64_t dataSize) const
{
    // The pakt body is its 24 bytes of counts plus tableRoom bytes; the data chunk header follows,
    // then an edit count left at zero.
    const int64_t paktBody = kPaktHeaderSize + tableRoom;
    const int64_t dataHeader = kPaktOffset + kChunkHeaderSize + paktBody;
    std::vector<uint8_t> head(size_t(dataHeader + kChunkHeaderSize + kEditCountSize), 0);
    putTag(head, 0, "caff");
    head[5] = 1; // version 1, no flags

    putTag(head, kDescOffset, "desc");
    put64(head, kDescOffset + 4, kDescSize);
    quint64 rateBits = 0;
    static_assert(sizeof rateBits == sizeof m_format.sampleRate);
    std::memcpy(&rateBits, &m_format.sampleRate, sizeof rateBits);
    put64(head, kDescOffset + 12, qint64(rateBits));
    put32(head, kDescOffset + 20, m_format.formatId);
    // flags 0, bytes per packet 0 (variable), frames per packet, channels, bits per channel 0
    put32(head, kDescOffset + 32, m_format.framesPerPacket);
    put32(head, kDescOffset + 36, m_format.channels);

    putTag(head, kChanOffset, "chan");
    put64(head, kChanOffset + 4, kChanSize);
    put32(head, kChanOffset + 12, m_format.channels == 1 ? kLayoutMono : kLayoutStereo);

    putTag(head, kPaktOffset, "pakt");
    put64(head, kPaktOffset + 4, paktBody);
    // Built from the current packets and table, so the same routine writes the first header (no
    // packets yet) and grow's rewrite, which carries every entry over.
    const int64_t total = m_packets * int64_t(m_format.framesPerPacket);
    // Priming is clamped to the total so that valid frames never go negative while only a few
    // packets exist.
    const int64_t priming = std::min<int64_t>(m_priming, total);
    put64(head, kPaktOffset + 12, m_packets);
    put64(head, kPaktOffset + 20, total - priming);
    put32(head, kPaktOffset + 28, uint32_t(priming));
    std::copy(m_table.begin(), m_table.end(), head.begin() + kPaktOffset + kChunkHeaderSize + kPaktHeaderSize);

    putTag(head, dataHeader, "data");
    // A size of -1 leaves the data chunk open-ended; CafPacketTable reads that as data running to
    // the end of the file.
    put64(head, dataHeader + 4, dataSize);
    if (!writeAll(fd, head.data(), head.size(), 0))
        return MediaError{QStringLiteral("cannot write the header of %1: %2")
                              .arg(fileName(m_path), QString::fromLocal8Bit(strerror(errno)))};
    return std::nullopt;
}

std::optional<MediaError> CafStreamFile::writeCounts(int64_t packets, int64_t validFrames, int32_t remainder)
{
    const int64_t total = packets * int64_t(m_format.framesPerPacket);
    const int64_t priming = std::min<int64_t>(m_priming, total);
    if (validFrames < 0)
        validFrames = total - priming - remainder;
    std::vector<uint8_t> counts(kPaktHeaderSize);
    put64(counts, 0, packets);
    put64(counts, 8, validFrames);
    put32(counts, 16, uint32_t(priming));
    put32(counts, 20, uint32_t(remainder));
    // Overwrites the 24 bytes of counts just past the pakt chunk header.
    if (!writeAll(m_fd, counts.data(), counts.size(), tableOffset() + kChunkHeaderSize))
        return fail(QStringLiteral("cannot update the packet table of"), errno);
    return std::nullopt;
}

std::optional<MediaError> CafStreamFile::commit()
{
    if (m_fd < 0)
        return MediaError{QStringLiteral("commit() on a file that is not open")};
    if (m_committedPackets == m_packets)
        return std::nullopt;
    // Entries before the count that makes them count: a file cut in between still adds up.
    const size_t fresh = m_table.size() - m_committedTableBytes;
    if (!writeAll(m_fd, m_table.data() + m_committedTableBytes, fresh,
                  tableOffset() + kChunkHeaderSize + kPaktHeaderSize + int64_t(m_committedTableBytes)))
        return fail(QStringLiteral("cannot update the packet table of"), errno);
    // Until finish, every frame after priming counts as valid.
    if (auto error = writeCounts(m_packets, -1, 0))
        return error;
    if (!syncData(m_fd))
        return fail(QStringLiteral("cannot sync"), errno);
    // The marks advance only after the sync succeeds, so a failed commit writes the same entries
    // again next time.
    m_committedTableBytes = m_table.size();
    m_committedPackets = m_packets;
    return std::nullopt;
}

std::optional<MediaError> CafStreamFile::grow(int64_t neededRoom)
{
    int64_t room = m_tableRoom;
    // Example: a room of 28 that needs 100 becomes 112; quadrupling keeps rewrites rare as the
    // table grows.
    while (room < neededRoom)
        room *= 4;
    const QString grownPath = m_path + QStringLiteral(".grow");
    const QByteArray grownName = QFile::encodeName(grownPath);
    const int fd = ::open(grownName.constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return fail(QStringLiteral("cannot make room in the packet table of"), errno);
    auto abandon = [&](int error) {
        ::close(fd);
        ::unlink(grownName.constData());
        return fail(QStringLiteral("cannot make room in the packet table of"), error);
    };
    // The header holds the full in-memory table and counts, so the new file is committed up to
    // m_packets without a separate commit.
    if (writeHeader(fd, room, -1))
        return abandon(errno);
    const int64_t newDataOffset =
        kPaktOffset + kChunkHeaderSize + kPaktHeaderSize + room + kChunkHeaderSize + kEditCountSize;
    std::vector<uint8_t> block(kCopyBlock);
    // Copies the packet bytes in 64 KiB blocks from the old data offset to the new, larger one.
    for (int64_t done = 0; done < m_dataBytes;) {
        const size_t want = size_t(std::min<int64_t>(int64_t(block.size()), m_dataBytes - done));
        const ssize_t got = ::pread(m_fd, block.data(), want, off_t(dataOffset() + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0 || !writeAll(fd, block.data(), size_t(got), newDataOffset + done)) {
            // A read of 0 before every byte is copied is reported as EIO.
            return abandon(got == 0 ? EIO : errno);
        }
        done += got;
    }
    if (!syncData(fd))
        return abandon(errno);
    if (::rename(grownName.constData(), QFile::encodeName(m_path).constData()) != 0)
        return abandon(errno);
    // This closes the old descriptor, which m_fd still holds, before m_fd takes over the grown
    // file.
    close();
    m_fd = fd;
    m_tableRoom = room;
    // The grown header already holds every entry, so both commit marks are brought up to date.
    m_committedTableBytes = m_table.size();
    m_committedPackets = m_packets;
    return std::nullopt;
}

std::optional<MediaError> CafStreamFile::appendPacket(std::span<const uint8_t> packet)
{
    if (m_fd < 0)
        return MediaError{QStringLiteral("appendPacket() on a file that is not open")};
    if (m_broken)
        return MediaError{QStringLiteral("%1 takes no more audio after a failed write").arg(fileName(m_path))};
    std::vector<uint8_t> entry;
    appendVarint(entry, packet.size());
    // Room for one "free" chunk header stays, so that finish() can close the table's gap.
    if (int64_t(m_table.size() + entry.size()) > m_tableRoom - kChunkHeaderSize) {
        // grow is asked for room for the table, this entry and the reserved chunk header.
        if (auto error = grow(int64_t(m_table.size() + entry.size()) + kChunkHeaderSize)) {
            // Once broken, each later appendPacket fails at once.
            m_broken = true;
            return error;
        }
    }
    if (!writeAll(m_fd, packet.data(), packet.size(), dataOffset() + m_dataBytes)) {
        const int error = errno;
        // Give back the space a partial packet took and keep the file whole up to the last packet.
        if (::ftruncate(m_fd, off_t(dataOffset() + m_dataBytes)) != 0) {
            // The table never names the partial bytes, so the file stays readable either way.
        }
        m_broken = true;
        // Commits the entries of the packets that were fully written, so the table on disk matches
        // the data that remains.
        commit();
        return fail(QStringLiteral("cannot write to"), error);
    }
    // The entry is recorded only after its packet is on disk.
    m_table.insert(m_table.end(), entry.begin(), entry.end());
    ++m_packets;
    m_dataBytes += int64_t(packet.size());
    // Commits once the uncommitted packets cover at least one second: at 48000 Hz with 960 frames
    // per packet, every 50 packets.
    if (double(m_packets - m_committedPackets) * m_format.framesPerPacket >= m_format.sampleRate)
        return commit();
    return std::nullopt;
}

std::optional<MediaError> CafStreamFile::finish(int64_t validFrames)
{
    if (m_fd < 0)
        return MediaError{QStringLiteral("finish() on a file that is not open")};
    if (auto error = commit())
        return error;
    const int64_t total = m_packets * int64_t(m_format.framesPerPacket);
    const int64_t priming = std::min<int64_t>(m_priming, total);
    // Example: 100 packets of 960 frames, priming 312 and validFrames 95000 give a remainder of
    // 688; a negative validFrames, or one above total minus priming, falls back to a remainder of
    // 0.
    int64_t remainder = total - priming - validFrames;
    if (validFrames < 0 || remainder < 0 || remainder > INT32_MAX) {
        validFrames = total - priming;
        remainder = 0;
    }
    const int64_t tableBytes = int64_t(m_table.size());
    const int64_t freeAt = tableOffset() + kChunkHeaderSize + kPaktHeaderSize + tableBytes;
    const int64_t dataHeader = dataOffset() - kChunkHeaderSize - kEditCountSize;

    // Each step leaves a readable file: the gap after the table becomes a "free" chunk, the data
    // chunk gets its size, and last the table shrinks to its entries (with the exact length).
    std::vector<uint8_t> freeHeader(kChunkHeaderSize);
    putTag(freeHeader, 0, "free");
    // The free chunk spans from the end of the table to the data chunk header; appendPacket always
    // left room for its 12-byte header, so this size is never negative.
    put64(freeHeader, 4, dataHeader - freeAt - kChunkHeaderSize);
    std::vector<uint8_t> dataSize(8);
    // The data chunk's size counts the 4-byte edit count plus every packet byte.
    put64(dataSize, 0, kEditCountSize + m_dataBytes);
    std::vector<uint8_t> pakt(8 + kPaktHeaderSize);
    // The pakt size and its four counts go out in one write starting at the size field, shrinking
    // the chunk to exactly its entries.
    put64(pakt, 0, kPaktHeaderSize + tableBytes);
    put64(pakt, 8, m_packets);
    put64(pakt, 16, validFrames);
    put32(pakt, 24, uint32_t(priming));
    put32(pakt, 28, uint32_t(remainder));
    if (!writeAll(m_fd, freeHeader.data(), freeHeader.size(), freeAt) ||
        !writeAll(m_fd, dataSize.data(), dataSize.size(), dataHeader + 4) ||
        !writeAll(m_fd, pakt.data(), pakt.size(), tableOffset() + 4))
        return fail(QStringLiteral("cannot finish"), errno);
    if (!syncData(m_fd))
        return fail(QStringLiteral("cannot sync"), errno);
    // After finish the descriptor is closed, so appendPacket and commit report a file that is not
    // open.
    close();
    return std::nullopt;
}
