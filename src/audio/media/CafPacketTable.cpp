/*
 * Parses a CAF file's chunk list to recover its audio description and packet table, then derives
 * the exact playing time from them. read checks the "caff" tag and steps chunk by chunk. Each
 * 12-byte chunk header gives a big-endian type and a 64-bit size. exactDuration uses the stored
 * rate and counts.
 */
#include "audio/media/CafPacketTable.h"

#include <QFile>
#include <QtEndian>

#include <cstring>

namespace {

constexpr uint32_t fourCC(char a, char b, char c, char d)
{
    // Packs four characters big-endian, so the constant equals a chunk header's type read with
    // qFromBigEndian.
    return uint32_t(uint8_t(a)) << 24 | uint32_t(uint8_t(b)) << 16 | uint32_t(uint8_t(c)) << 8 | uint32_t(uint8_t(d));
}

constexpr uint32_t kDesc = fourCC('d', 'e', 's', 'c');
constexpr uint32_t kData = fourCC('d', 'a', 't', 'a');
constexpr uint32_t kPakt = fourCC('p', 'a', 'k', 't');
constexpr int kFileHeaderSize = 8;
constexpr int kChunkHeaderSize = 12;
constexpr int kDescSize = 32;
constexpr int kPaktHeaderSize = 24;

QString fileName(const QString &path)
{
    return path.section(QLatin1Char('/'), -1);
}

} // namespace

std::optional<std::variant<CafPacketTable, MediaError>> CafPacketTable::read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return MediaError{QStringLiteral("cannot open %1: %2").arg(fileName(path), file.errorString())};
    const QByteArray head = file.read(kFileHeaderSize);
    if (head.size() < kFileHeaderSize || !head.startsWith("caff"))
        return std::nullopt;

    const qint64 fileSize = file.size();
    CafPacketTable table;
    bool hasDesc = false;
    bool hasData = false;
    bool dataRunsToEnd = false;
    qint64 pos = kFileHeaderSize;
    // A trailing fragment shorter than a chunk header ends the walk without an error.
    while (pos + kChunkHeaderSize <= fileSize) {
        file.seek(pos);
        const QByteArray header = file.read(kChunkHeaderSize);
        if (header.size() < kChunkHeaderSize)
            break;
        const uint32_t type = qFromBigEndian<quint32>(header.constData());
        const qint64 size = qFromBigEndian<qint64>(header.constData() + 4);
        const qint64 body = pos + kChunkHeaderSize;
        // A data chunk of size -1, as CafStreamFile writes it until finish, is the only chunk
        // allowed to run to the end of the file; nothing after it is read.
        if (type == kData && size == -1) {
            // Size unknown: the writer never finished the file, the data runs to its end.
            hasData = true;
            dataRunsToEnd = true;
            break;
        }
        // Comparing size with fileSize - body, rather than body + size with fileSize, keeps a huge
        // size from overflowing.
        if (size < 0 || size > fileSize - body)
            return MediaError{QStringLiteral("%1 is truncated: its \"%2\" chunk needs %3 bytes, %4 are left")
                                  .arg(fileName(path), QString::fromLatin1(header.left(4)))
                                  .arg(size)
                                  .arg(fileSize - body)};
        if (type == kDesc && size >= kDescSize) {
            const QByteArray d = file.read(kDescSize);
            // The sample rate is a big-endian IEEE double: its bits are read as an integer and
            // copied into a double.
            quint64 rateBits = qFromBigEndian<quint64>(d.constData());
            double rate = 0;
            static_assert(sizeof rate == sizeof rateBits);
            std::memcpy(&rate, &rateBits, sizeof rate);
            table.sampleRate = rate;
            // Offsets within the desc body: format id at 8, frames per packet at 20, channels at
            // 24; the fields between them are skipped.
            table.formatId = qFromBigEndian<quint32>(d.constData() + 8);
            table.framesPerPacket = qFromBigEndian<quint32>(d.constData() + 20);
            table.channels = qFromBigEndian<quint32>(d.constData() + 24);
            hasDesc = true;
        } else if (type == kData) {
            hasData = true;
        } else if (type == kPakt && size >= kPaktHeaderSize) {
            const QByteArray p = file.read(kPaktHeaderSize);
            table.hasPacketTable = true;
            // Records the offset of the chunk header, not of its body.
            table.packetTableOffset = pos;
            table.packetCount = qFromBigEndian<qint64>(p.constData());
            table.validFrames = qFromBigEndian<qint64>(p.constData() + 8);
            table.primingFrames = qFromBigEndian<qint32>(p.constData() + 16);
            table.remainderFrames = qFromBigEndian<qint32>(p.constData() + 20);
        }
        // Chunks of other types, and desc or pakt bodies too small to parse, are stepped over by
        // their size.
        pos = body + size;
    }
    if (!hasDesc)
        return MediaError{QStringLiteral("%1 is not a usable CAF file: no audio description").arg(fileName(path))};
    if (!hasData)
        return MediaError{QStringLiteral("%1 is truncated: no audio data chunk").arg(fileName(path))};
    // Only Opus data requires a packet table here; the message depends on whether the data chunk
    // was left open.
    if (table.formatId == fourCC('o', 'p', 'u', 's') && !table.hasPacketTable)
        return MediaError{dataRunsToEnd ? QStringLiteral("%1 was never finished: no packet table").arg(fileName(path))
                                        : QStringLiteral("%1 is truncated: no packet table").arg(fileName(path))};
    return table;
}

std::optional<double> CafPacketTable::exactDuration() const
{
    if (!hasPacketTable || sampleRate <= 0 || framesPerPacket == 0)
        return std::nullopt;
    // Example: 100 packets of 960 frames give 96000 frames; with 95000 valid, 312 priming and 688
    // remainder the sum matches, so at 48000 Hz the result is 95000 / 48000 ≈ 1.979 s.
    const int64_t total = packetCount * framesPerPacket;
    // Only trust the trim when it adds up; a writer that leaves it at zero gives the padded length.
    if (primingFrames < 0 || remainderFrames < 0 || validFrames < 0 ||
        validFrames + primingFrames + remainderFrames != total)
        return double(total) / sampleRate;
    return double(validFrames) / sampleRate;
}
