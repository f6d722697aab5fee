/*
 * Exercises the Opus-in-CAF media layer end to end: samples are written with
 * MediaFile::encodeOpusCaf or the streaming OpusCafWriter, then read back with MediaFile::duration
 * and MediaFile::decode. Each test writes into its own temporary folder held by the fixture. The
 * test audio is a tone after a stretch of silence, so the decoded output can be checked for both
 * its level and where the sound sits. Lengths are compared within one Opus frame. Truncated,
 * foreign and missing files must give errors rather than values, and files made by an external
 * ffmpeg cover other containers.
 */
#include "audio/media/MediaFile.h"
#include "audio/AudioTestSupport.h"
#include "audio/media/OpusCafWriter.h"
#include "testlib/SessionRequirement.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

using AudioTestSupport::probe;

// Tolerance for every length check: one 20 ms Opus frame, the packet length that the empty-file
// header check below expects.
constexpr double kOpusFrame = 0.020;

// A tone that starts after a gap of silence, so decoding can be checked for where the sound is.
std::vector<float> toneAfterSilence(int rate, double silence, double tone, double hz = 440.0, float level = 0.5f)
{
    // Total and silence lengths are each rounded once. For example, the oddLength case (16000 Hz,
    // 0.3371 s split in halves) gives lround(5393.6) = 5394 samples, with the tone starting at
    // lround(2696.8) = 2697.
    std::vector<float> samples(size_t(std::lround((silence + tone) * rate)), 0.0f);
    const auto first = size_t(std::lround(silence * rate));
    // The sine phase restarts at zero at the first tone sample, so the tone always begins at
    // amplitude 0 and does not click at the boundary.
    for (size_t i = first; i < samples.size(); ++i)
        samples[i] = level * float(std::sin(2 * std::numbers::pi * hz * double(i - first) / rate));
    return samples;
}

// Root mean square over [from, to). `to` is clipped to the vector end, and an empty or inverted
// range gives 0 instead of dividing by zero. A sine of peak 0.5 gives 0.5/√2 ≈ 0.354, the level
// the tests expect.
double rms(const std::vector<float> &samples, size_t from, size_t to)
{
    to = std::min(to, samples.size());
    if (from >= to)
        return 0;
    double sum = 0;
    for (size_t i = from; i < to; ++i)
        sum += double(samples[i]) * samples[i];
    return std::sqrt(sum / double(to - from));
}

// Runs ffmpeg from PATH with error-only logging, and -y so an existing target is overwritten. It
// returns false when ffmpeg is absent, does not finish within 60 s, or exits non-zero.
bool runFfmpeg(const QStringList &args)
{
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty())
        return false;
    QProcess process;
    process.start(ffmpeg, QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y")} + args);
    return process.waitForFinished(60000) && process.exitCode() == 0;
}

// Each test gets a fresh QTemporaryDir, which is removed with the fixture, so the files of one
// test never leak into another.
class MediaFileTest : public ::testing::Test {
protected:
    QString file(const QString &name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

// One round-trip scenario: name becomes the instance suffix, inputRate is the rate the samples are
// given at, and seconds is split evenly between leading silence and tone.
struct RoundTripCase {
    const char *name;
    int inputRate;
    double seconds;
};

class MediaFileRoundTrip : public MediaFileTest, public ::testing::WithParamInterface<RoundTripCase> {};

TEST_P(MediaFileRoundTrip, WritesOpusCafThatReadsBackWithItsLength)
{
    const RoundTripCase c = GetParam();
    const auto samples = toneAfterSilence(c.inputRate, c.seconds / 2, c.seconds / 2);
    const QString path = file(QStringLiteral("rec.caf"));
    // encodeOpusCaf returns an optional error; an empty optional means the file was written.
    ASSERT_FALSE(MediaFile::encodeOpusCaf(path, samples, c.inputRate).has_value());

    EXPECT_EQ(probe(path), QStringLiteral("caf,opus,1"));

    const double written = double(samples.size()) / c.inputRate;
    const auto duration = MediaFile::duration(path);
    ASSERT_TRUE(duration.has_value());
    // The stored length must match the written sample count over the input rate, not a length
    // rounded up to whole frames.
    EXPECT_NEAR(*duration, written, kOpusFrame);

    auto decoded = MediaFile::decode(path);
    ASSERT_TRUE(std::holds_alternative<PcmAudio>(decoded)) << std::get<MediaError>(decoded).message.toStdString();
    const PcmAudio &pcm = std::get<PcmAudio>(decoded);
    // Decoding without a rate always yields 16 kHz, even for the 44100 Hz and 48000 Hz inputs, so
    // the checks below index samples at 16000 per second.
    EXPECT_EQ(pcm.sampleRate, 16000);
    EXPECT_NEAR(pcm.duration(), written, kOpusFrame);

    // Silence stays silent and the tone keeps its level, in the right place (the encoder delay is trimmed).
    const size_t half = pcm.samples.size() / 2;
    // 16000 / 50 = 320 samples (20 ms) are excluded around the silence-to-tone boundary and at the
    // end, keeping onset and final-frame effects out of both level checks.
    const size_t margin = 16000 / 50;
    // If the encoder's leading delay were left in, the tone would shift later and the boundary
    // would move. A shift earlier would instead put tone energy into this range.
    EXPECT_LT(rms(pcm.samples, 0, half - margin), 0.01);
    EXPECT_NEAR(rms(pcm.samples, half + margin, pcm.samples.size() - margin), 0.5 / std::sqrt(2.0), 0.08);
}

// Instance names come from the name field. The cases cover resampled inputs (48000, 44100),
// lengths that are not whole frames (1.013 s, 0.3371 s) and a 60 s recording.
INSTANTIATE_TEST_SUITE_P(Rates, MediaFileRoundTrip,
                         ::testing::Values(RoundTripCase{"at16kHz", 16000, 2.0}, RoundTripCase{"at48kHz", 48000, 1.5},
                                           RoundTripCase{"at44k1", 44100, 1.013},
                                           RoundTripCase{"oddLength", 16000, 0.3371},
                                           RoundTripCase{"long", 16000, 60.0}),
                         [](const auto &info) { return std::string(info.param.name); });

// Checks the int16 overload. Scaling by 32767 turns the 0.5 peak into about 16384, which must
// decode to the same float level as the float input.
TEST_F(MediaFileTest, Int16InputMatchesFloatInput)
{
    const auto floats = toneAfterSilence(16000, 0.2, 0.8);
    std::vector<int16_t> ints(floats.size());
    for (size_t i = 0; i < floats.size(); ++i)
        ints[i] = int16_t(std::lround(floats[i] * 32767));
    const QString path = file(QStringLiteral("int16.caf"));
    ASSERT_FALSE(MediaFile::encodeOpusCaf(path, ints, 16000).has_value());
    auto decoded = MediaFile::decode(path);
    ASSERT_TRUE(std::holds_alternative<PcmAudio>(decoded));
    const auto &pcm = std::get<PcmAudio>(decoded);
    EXPECT_NEAR(pcm.duration(), 1.0, kOpusFrame);
    // Samples 4000..15000 at 16 kHz span 0.25 s to 0.94 s, inside the tone, which starts at 0.2 s
    // (sample 3200).
    EXPECT_NEAR(rms(pcm.samples, 4000, 15000), 0.5 / std::sqrt(2.0), 0.08);
}

TEST_F(MediaFileTest, WriterTakesPiecesOfAnySizeAndAnEmptyRecording)
{
    const auto samples = toneAfterSilence(16000, 0.0, 1.0);
    OpusCafWriter writer;
    const QString path = file(QStringLiteral("pieces.caf"));
    ASSERT_FALSE(writer.open(path, 16000).has_value());
    size_t at = 0;
    // These sizes fall below, just around (319, 321) and well above a 320-sample frame. Together
    // they take 5672 samples, and the remaining 10328 follow in one write.
    for (size_t piece : {1u, 7u, 319u, 321u, 1024u, 4000u}) {
        // Clamps a piece so it never runs past the samples when the recording is shorter than the
        // pieces' sum.
        piece = std::min(piece, samples.size() - at);
        ASSERT_FALSE(writer.write(std::span<const float>(samples.data() + at, piece)).has_value());
        at += piece;
    }
    ASSERT_FALSE(writer.write(std::span<const float>(samples.data() + at, samples.size() - at)).has_value());
    ASSERT_FALSE(writer.finish().has_value());
    EXPECT_NEAR(MediaFile::duration(path).value_or(-1), 1.0, kOpusFrame);

    const QString empty = file(QStringLiteral("empty.caf"));
    // An empty recording must still succeed and give a file whose length reads as zero.
    const auto emptyError = MediaFile::encodeOpusCaf(empty, std::span<const float>(), 16000);
    ASSERT_FALSE(emptyError.has_value()) << emptyError->message.toStdString();
    EXPECT_NEAR(MediaFile::duration(empty).value_or(-1), 0.0, kOpusFrame);
    // FFmpeg opens no CAF of variable-size packets that holds no packet ("Missing packet table"), so the
    // header is read here: a CAF file whose description is Opus, one channel, 960 frames a packet.
    QFile emptyFile(empty);
    ASSERT_TRUE(emptyFile.open(QIODevice::ReadOnly));
    // 0x34 = 52 bytes: the 8-byte CAF file header, the 12-byte chunk header, then the 32-byte
    // audio description. Within it the format ID sits at 0x1c, frames per packet at 0x28 and
    // channels at 0x2c, all big-endian.
    const QByteArray head = emptyFile.read(0x34);
    ASSERT_EQ(head.size(), 0x34);
    EXPECT_EQ(head.left(4), QByteArrayLiteral("caff"));
    EXPECT_EQ(head.mid(8, 4), QByteArrayLiteral("desc"));
    EXPECT_EQ(head.mid(0x1c, 4), QByteArrayLiteral("opus"));
    EXPECT_EQ(qFromBigEndian<quint32>(head.constData() + 0x28), 960u);
    EXPECT_EQ(qFromBigEndian<quint32>(head.constData() + 0x2c), 1u);
}

TEST_F(MediaFileTest, WriterDestroyedUnfinishedKeepsAReadableFileAndDiscardRemovesIt)
{
    const QString path = file(QStringLiteral("abandoned.caf"));
    {
        OpusCafWriter writer;
        ASSERT_FALSE(writer.open(path, 16000).has_value());
        const auto samples = toneAfterSilence(16000, 0, 2.5);
        // 2.5 s are written and the writer then goes out of scope without finish().
        ASSERT_FALSE(writer.write(samples).has_value());
    }
    // What was written up to the last table update (at most a second back) is kept.
    const auto duration = MediaFile::duration(path);
    ASSERT_TRUE(duration.has_value());
    // The bound 1.5 comes from 2.5 s written minus at most one second since the last table update.
    EXPECT_GE(*duration, 1.5);

    const QString discarded = file(QStringLiteral("discarded.caf"));
    OpusCafWriter writer;
    ASSERT_FALSE(writer.open(discarded, 16000).has_value());
    ASSERT_FALSE(writer.write(toneAfterSilence(16000, 0, 0.5)).has_value());
    // After discard() the partial file must be gone, unlike the unfinished writer above.
    writer.discard();
    EXPECT_FALSE(QFile::exists(discarded));
}

TEST_F(MediaFileTest, WritingIntoAMissingFolderFails)
{
    const auto samples = toneAfterSilence(16000, 0, 0.1);
    // The parent folders do not exist, so opening fails and the error must carry a non-empty
    // message.
    const auto error = MediaFile::encodeOpusCaf(file(QStringLiteral("no/such/folder/x.caf")), samples, 16000);
    ASSERT_TRUE(error.has_value());
    EXPECT_FALSE(error->message.isEmpty());
}

TEST_F(MediaFileTest, BrokenFilesGiveAClearErrorAndNoCrash)
{
    const auto samples = toneAfterSilence(16000, 0.5, 2.0);
    const QString whole = file(QStringLiteral("whole.caf"));
    ASSERT_FALSE(MediaFile::encodeOpusCaf(whole, samples, 16000).has_value());
    QFile source(whole);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray bytes = source.readAll();

    struct Broken {
        const char *name;
        QByteArray content;
    };
    // The cases are a truncated recording, a header cut inside the 52-byte description, text, a
    // zero-byte file, and 4096 repeated bytes under an mp3 name, so the extension gives no help.
    const Broken cases[] = {
        {"half.caf", bytes.left(bytes.size() / 2)},
        {"header-only.caf", bytes.left(40)},
        {"text.caf", QByteArray("This is not audio, only a text file that is named like a recording.\n")},
        {"empty-file.caf", QByteArray()},
        {"garbage.mp3", QByteArray(4096, '\x5a')},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = file(QString::fromLatin1(c.name));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(c.content);
        out.close();
        EXPECT_FALSE(MediaFile::duration(path).has_value());
        auto decoded = MediaFile::decode(path);
        ASSERT_TRUE(std::holds_alternative<MediaError>(decoded));
        // Each error message must name the file, so a user can tell which recording failed.
        EXPECT_TRUE(std::get<MediaError>(decoded).message.contains(QString::fromLatin1(c.name)));
    }
    EXPECT_FALSE(MediaFile::duration(file(QStringLiteral("missing.caf"))).has_value());
    EXPECT_TRUE(std::holds_alternative<MediaError>(MediaFile::decode(file(QStringLiteral("missing.caf")))));
}

TEST_F(MediaFileTest, ReadsLengthOfOtherAudioAndVideoFiles)
{
    struct Made {
        const char *name;
        QStringList args;
        double seconds;
    };
    // The cases are a WAV at 44.1 kHz, Opus in Ogg, and a Matroska clip holding both video and a
    // sine, cut to the shorter stream with -shortest.
    const Made cases[] = {
        {"tone.wav",
         {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
          QStringLiteral("sine=f=300:d=1.25:r=44100")},
         1.25},
        {"tone.ogg",
         {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
          QStringLiteral("sine=f=300:d=2.5:r=48000"), QStringLiteral("-c:a"), QStringLiteral("libopus")},
         2.5},
        {"clip.mkv",
         {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
          QStringLiteral("testsrc=d=3:s=64x48:r=10"), QStringLiteral("-f"), QStringLiteral("lavfi"),
          QStringLiteral("-i"), QStringLiteral("sine=d=3"), QStringLiteral("-c:v"), QStringLiteral("mpeg4"),
          QStringLiteral("-shortest")},
         3.0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = file(QString::fromLatin1(c.name));
        // A failed ffmpeg run goes to ORDELLA_SKIP_WITHOUT_SESSION instead of reaching the
        // duration checks.
        if (!runFfmpeg(c.args + QStringList{path}))
            ORDELLA_SKIP_WITHOUT_SESSION("ffmpeg cannot make " << c.name);
        const auto duration = MediaFile::duration(path);
        ASSERT_TRUE(duration.has_value());
        EXPECT_NEAR(*duration, c.seconds, 0.05);
    }
    // A video's sound decodes too, resampled to the rate asked for.
    auto decoded = MediaFile::decode(file(QStringLiteral("clip.mkv")), 8000);
    ASSERT_TRUE(std::holds_alternative<PcmAudio>(decoded));
    EXPECT_EQ(std::get<PcmAudio>(decoded).sampleRate, 8000);
    EXPECT_NEAR(std::get<PcmAudio>(decoded).duration(), 3.0, 0.05);
}

} // namespace
