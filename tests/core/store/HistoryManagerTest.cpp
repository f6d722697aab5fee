/*
 * Tests HistoryManager's logging of entries and its duration texts. Recordings are real
 * Opus-in-CAF tones written by MediaFile. Durations are read only while a MediaDurations object
 * has installed MediaFile::duration as the reader; without one, every duration reads as "0:00".
 * Entries are read back with pending changes excluded, so each test sees only what log() actually
 * saved. Further tests cover dropping an invalid entry, leaving the save to the caller, and moving
 * calls from worker threads onto the context's thread.
 */
#include "StoreTestSupport.h"

#include "audio/media/MediaFile.h"
#include "core/store/HistoryManager.h"
#include "core/store/LogEntry.h"
#include "core/store/RecordingDuration.h"

#include <QThread>

#include <cmath>
#include <limits>
#include <numbers>

namespace {
using Entries = std::vector<std::shared_ptr<LogEntry>>;

// A real recording: a tone of `seconds`, written as the recorder writes (Opus in CAF).
QString writeCaf(const QString &path, double seconds)
{
    // 16 kHz samples of a 440 Hz sine at 0.3 amplitude stay inside [-1, 1]; for 65.5 s that is
    // 1,048,000 samples.
    constexpr int kRate = 16000;
    std::vector<float> samples(size_t(seconds * kRate));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.3f * float(std::sin(2 * std::numbers::pi * 440.0 * double(i) / kRate));
    // encodeOpusCaf returns an error on failure, so EXPECT_FALSE checks that the encode worked;
    // the path is returned either way.
    EXPECT_FALSE(MediaFile::encodeOpusCaf(path, std::span<const float>(samples), kRate));
    return path;
}

// The media layer reads the durations, as the application installs it at start-up.
struct MediaDurations {
    // The reader stays installed for this object's lifetime, and the destructor installs an empty
    // reader, so later tests start without one.
    MediaDurations() { installRecordingDurationReader(&MediaFile::duration); }
    ~MediaDurations() { installRecordingDurationReader({}); }
};

Entries storedEntries(ManagedObjectContext &context)
{
    FetchRequest request = LogEntry::fetchRequest();
    // Excluding pending changes makes the fetch show only saved rows, which is how these tests
    // tell a saved entry from one still sitting in the context.
    request.includesPendingChanges = false;
    return std::get<Entries>(context.fetch<LogEntry>(request));
}
} // namespace

TEST(HistoryManager, DurationTexts)
{
    // Seconds are truncated, not rounded: 59.9 gives 0:59 and 3599.99 gives 59:59. Hours appear
    // only from 3600 on. Negative, NaN and infinite values all become 0:00.
    const std::pair<double, const char *> cases[] = {
        {0, "0:00"},
        {59.9, "0:59"},
        {75, "1:15"},
        {3599.99, "59:59"},
        {3600, "1:00:00"},
        {3725, "1:02:05"},
        {36000, "10:00:00"},
        {-5, "0:00"},
        {std::numeric_limits<double>::quiet_NaN(), "0:00"},
        {std::numeric_limits<double>::infinity(), "0:00"},
    };
    for (const auto &[seconds, text] : cases)
        EXPECT_EQ(HistoryManager::durationString(seconds), QLatin1String(text)) << seconds;
    // An absent URL also yields 0:00.
    EXPECT_EQ(HistoryManager::durationString(std::optional<QUrl>()), QStringLiteral("0:00"));
}

TEST(HistoryManager, AnEntryWithARealRecordingShowsItsDuration)
{
    MediaDurations durations;
    TemporaryStore store;
    HistoryManager history(store.context());
    const QString recording = writeCaf(store.dir.filePath(QStringLiteral("rec.caf")), 65.5);
    const QUuid requestID = QUuid::createUuid();
    LogTail log;
    // Taken before log() so the stored timestamp can be bounded from below.
    const QDateTime before = QDateTime::currentDateTime();
    history.log(HistoryManagerLogLevel::success, QStringLiteral("Hello there"), QUrl::fromLocalFile(recording),
                requestID);
    history.log(HistoryManagerLogLevel::error, QStringLiteral("Cancelled recording."), std::nullopt, requestID);

    auto entries = storedEntries(store.context());
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0]->message(), QStringLiteral("Hello there"));
    // The success level is stored as 4 and the error level as 2.
    EXPECT_EQ(entries[0]->level(), 4);
    EXPECT_EQ(entries[0]->fileURL(), QUrl::fromLocalFile(recording));
    EXPECT_EQ(entries[0]->requestID(), requestID);
    EXPECT_GE(entries[0]->timestamp()->toMSecsSinceEpoch(), before.toMSecsSinceEpoch());
    // 65.5 s truncates to 65 s, shown as 1:05; the entry with no file shows 0:00.
    EXPECT_EQ(entries[0]->fileDurationString(), QStringLiteral("1:05"));
    EXPECT_EQ(entries[1]->fileDurationString(), QStringLiteral("0:00"));
    EXPECT_FALSE(entries[1]->fileURL().has_value());
    EXPECT_EQ(entries[1]->level(), 2);

    // The log line carries the request ID upper-cased and without braces, while the message text
    // is replaced by a placeholder.
    const QString id = requestID.toString(QUuid::WithoutBraces).toUpper();
    EXPECT_TRUE(log.contains(QStringLiteral("[INFO]: log() - creating LogEntry with level: 4, message: <privatized>, "
                                            "requestID: ") +
                             id));
    EXPECT_TRUE(log.contains(QStringLiteral("[DEBUG]: log() - logEntry.fileDurationString: 1:05")));
    EXPECT_FALSE(log.contains(QStringLiteral("Hello there")));
}

TEST(HistoryManager, BrokenRecordingsCountAsNoDuration)
{
    MediaDurations durations;
    QTemporaryDir dir;
    const QString whole = writeCaf(dir.filePath(QStringLiteral("whole.caf")), 3.0);
    const QString half = dir.filePath(QStringLiteral("half.caf"));
    // A copy cut to half its size gives a damaged recording, and a text file with a .caf name
    // gives one that is not audio at all.
    QFile::copy(whole, half);
    QFile(half).resize(QFileInfo(whole).size() / 2);
    const QString text = dir.filePath(QStringLiteral("text.caf"));
    QFile textFile(text);
    textFile.open(QIODevice::WriteOnly);
    textFile.write("just some words, no audio\n");
    textFile.close();

    EXPECT_EQ(HistoryManager::durationString(QUrl::fromLocalFile(whole)), QStringLiteral("0:03"));
    // Damaged, non-audio and missing files all read as 0:00, and each failure is logged with the
    // file's name.
    for (const QString &path : {half, text, dir.filePath(QStringLiteral("missing.caf"))}) {
        LogTail log;
        EXPECT_EQ(HistoryManager::durationString(QUrl::fromLocalFile(path)), QStringLiteral("0:00"))
            << path.toStdString();
        EXPECT_TRUE(log.contains(QFileInfo(path).fileName())) << log.text().toStdString();
    }
}

TEST(HistoryManager, WithoutAReaderADurationIsUnknown)
{
    QTemporaryDir dir;
    const QString whole = writeCaf(dir.filePath(QStringLiteral("whole.caf")), 3.0);
    // With no reader installed the duration is absent even for a valid file; installing one
    // changes the same file's text to 0:03.
    EXPECT_FALSE(recordingDurationSeconds(QUrl::fromLocalFile(whole)));
    EXPECT_EQ(HistoryManager::durationString(QUrl::fromLocalFile(whole)), QStringLiteral("0:00"));
    MediaDurations durations;
    EXPECT_EQ(HistoryManager::durationString(QUrl::fromLocalFile(whole)), QStringLiteral("0:03"));
}

TEST(HistoryManager, AnInvalidEntryIsDroppedAndDoesNotBlockLaterSaves)
{
    TemporaryStore store;
    HistoryManager history(store.context());
    LogTail log;
    // A non-file URL fails validation; the entry does not stay in the context, so hasChanges() is
    // false and the next log() can still save.
    history.log(HistoryManagerLogLevel::info, QStringLiteral("x"), QUrl(QStringLiteral("https://example.com/a.caf")),
                QUuid::createUuid());
    EXPECT_TRUE(log.contains(QStringLiteral("[ERROR]: log() - validation failed for LogEntry with error: ")));
    EXPECT_FALSE(store.context().hasChanges());
    history.log(HistoryManagerLogLevel::info, QStringLiteral("y"), std::nullopt, QUuid::createUuid());
    // Only the valid "y" entry reaches the store.
    EXPECT_EQ(storedEntries(store.context()).size(), 1u);
}

TEST(HistoryManager, SkipSaveLeavesTheEntryToTheCallersSave)
{
    TemporaryStore store;
    HistoryManager history(store.context());
    ManagedObjectContext &other = store.context();
    // other is the same view context, passed explicitly; with the final true the entry is inserted
    // there but stays unsaved until the caller saves.
    history.log(HistoryManagerLogLevel::info, QStringLiteral("later"), std::nullopt, QUuid::createUuid(), &other, true);
    EXPECT_EQ(other.insertedObjects().size(), 1u);
    EXPECT_TRUE(storedEntries(store.context()).empty());
    ASSERT_FALSE(other.save());
    EXPECT_EQ(storedEntries(store.context()).size(), 1u);
}

TEST(HistoryManager, CallsFromOtherThreadsWriteOnTheContextsThread)
{
    TemporaryStore store;
    HistoryManager history(store.context());
    // log() called from a worker thread does not write at once; the write is delivered through the
    // context thread's event loop, so nothing is stored until processEvents() runs.
    std::unique_ptr<QThread> worker(QThread::create([&] {
        history.log(HistoryManagerLogLevel::info, QStringLiteral("from a worker"), std::nullopt, QUuid::createUuid());
    }));
    worker->start();
    // wait() makes sure the worker's call has returned before the test checks that nothing is
    // stored yet.
    worker->wait();
    EXPECT_TRUE(storedEntries(store.context()).empty());
    QCoreApplication::processEvents();
    EXPECT_EQ(storedEntries(store.context()).size(), 1u);
}
