#include "audio/media/CafStreamFile.h"
#include "audio/media/CafPacketTable.h"
#include "audio/media/MediaFile.h"
#include "audio/media/OpusCafWriter.h"

#include "../AudioTestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>

#include <cmath>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

using namespace AudioTestSupport;

namespace {

constexpr uint32_t kOpus = 'o' << 24 | 'p' << 16 | 'u' << 8 | 's';

CafStreamFile::Format opusFormat()
{
    return CafStreamFile::Format{48000.0, kOpus, 960, 1};
}

std::vector<float> tone(double seconds)
{
    std::vector<float> samples(size_t(seconds * 16000));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.5f * float(std::sin(2 * 3.14159265358979 * 440.0 * double(i) / 16000.0));
    return samples;
}

// The bytes of the data chunk, as a reader finds them from the chunk list.
QByteArray dataChunk(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray all = file.readAll();
    qint64 pos = 8;
    while (pos + 12 <= all.size()) {
        const QByteArray type = all.mid(pos, 4);
        const qint64 size = qFromBigEndian<qint64>(all.constData() + pos + 4);
        if (type == "data")
            return size < 0 ? all.mid(pos + 16) : all.mid(pos + 16, size - 4);
        pos += 12 + size;
    }
    return {};
}

class CafStreamFileTest : public ::testing::Test {
protected:
    QString file(const QString &name) const { return m_dir.filePath(name); }
    // The file as a kill at this moment would leave it.
    QString snapshot(const QString &path, const QString &name) const
    {
        const QString copy = file(name);
        QFile::remove(copy);
        QFile::copy(path, copy);
        return copy;
    }
    QTemporaryDir m_dir;
};

// A recording cut off without finish() (a crash or a kill) decodes, with our reader and with
// ffprobe, up to at most a second before the cut; the finished file has its exact length.
TEST_F(CafStreamFileTest, AnUnfinishedRecordingDecodesUpToItsLastSecond)
{
    const QString path = file(QStringLiteral("live.caf"));
    OpusCafWriter writer;
    ASSERT_FALSE(writer.open(path, 16000).has_value());
    const auto samples = tone(3.0);
    ASSERT_FALSE(writer.write(samples).has_value());

    const QString cut = snapshot(path, QStringLiteral("cut.caf"));
    const auto decoded = MediaFile::decode(cut);
    ASSERT_TRUE(std::holds_alternative<PcmAudio>(decoded));
    const auto &pcm = std::get<PcmAudio>(decoded);
    EXPECT_GE(pcm.duration(), 2.0);
    EXPECT_LE(pcm.duration(), 3.0);
    EXPECT_NEAR(rms(pcm.samples, 1600, pcm.samples.size() - 1600), 0.5 / std::sqrt(2.0), 0.08);
    EXPECT_EQ(probe(cut), QStringLiteral("caf,opus,1"));

    ASSERT_FALSE(writer.finish().has_value());
    EXPECT_NEAR(MediaFile::duration(path).value_or(-1), 3.0, 0.021);
    auto table = CafPacketTable::read(path);
    ASSERT_TRUE(table && std::holds_alternative<CafPacketTable>(*table));
    // 3 s of 20 ms packets, and one more for the encoder's delay.
    EXPECT_EQ(std::get<CafPacketTable>(*table).packetCount, 151);
    EXPECT_EQ(probe(path), QStringLiteral("caf,opus,1"));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// More packets than the table's room: the file is rewritten with more room, keeps every packet in
// order, and reads as whole at every update and after finish().
TEST_F(CafStreamFileTest, ATableThatOutgrowsItsRoomKeepsEveryPacket)
{
    const QString path = file(QStringLiteral("grow.caf"));
    CafStreamFile caf;
    ASSERT_FALSE(caf.create(path, opusFormat(), 312, 40).has_value());
    QByteArray expected;
    for (int i = 0; i < 400; ++i) {
        // Sizes on both sides of one-byte table entries.
        std::vector<uint8_t> packet(size_t(1 + (i * 37) % 300), uint8_t(i));
        ASSERT_FALSE(caf.appendPacket(packet).has_value()) << i;
        expected.append(reinterpret_cast<const char *>(packet.data()), qsizetype(packet.size()));
        if (i % 97 == 0) {
            ASSERT_FALSE(caf.commit().has_value());
            auto table = CafPacketTable::read(path);
            ASSERT_TRUE(table && std::holds_alternative<CafPacketTable>(*table)) << i;
            EXPECT_EQ(std::get<CafPacketTable>(*table).packetCount, i + 1);
            EXPECT_EQ(dataChunk(path), expected);
        }
    }
    EXPECT_GT(caf.tableRoom(), 40);
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".grow")));
    ASSERT_FALSE(caf.finish(400 * 960 - 312 - 100).has_value());
    auto table = CafPacketTable::read(path);
    ASSERT_TRUE(table && std::holds_alternative<CafPacketTable>(*table));
    const auto &finished = std::get<CafPacketTable>(*table);
    EXPECT_EQ(finished.packetCount, 400);
    EXPECT_EQ(finished.primingFrames, 312);
    EXPECT_EQ(finished.remainderFrames, 100);
    EXPECT_NEAR(finished.exactDuration().value_or(-1), (400.0 * 960 - 412) / 48000, 1e-9);
    EXPECT_EQ(dataChunk(path), expected);
}

} // namespace
