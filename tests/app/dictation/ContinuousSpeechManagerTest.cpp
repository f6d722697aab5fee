/*
 * Exercises the speech-level formula and the continuous dictation manager through fakes, with no
 * microphone, timer or server of its own. The Continuous fixture wires a fake level source,
 * recorders, uploader, history, alerts, settings, app state and a hand-driven clock into one
 * manager, and it captures what gets pasted and how often a failure stopped monitoring. play()
 * builds each buffer of a synthetic signal, moves the clock on by one buffer and hands the
 * buffer's level to the manager. The tests start monitoring and let the calibration run out, then
 * play voice and room noise. They finish the recorders the manager stopped and answer its uploads
 * by hand, and then check what was uploaded, pasted, logged, alerted and deleted, and how far
 * apart the uploads were.
 */
#include "DictationDoubles.h"

#include "app/dictation/continuous/ContinuousSpeechManager.h"
#include "audio/AudioLevelSource.h"
#include "audio/SpeechLevel.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

using namespace std::chrono_literals;

namespace {

// The microphone's levels as the manager sees them; the test plays the stream.
class FakeLevelSource : public AudioLevelSource {
public:
    // The callback the manager registers through start(); the fixture calls it to deliver a level
    // and its time. It is null before start() and after stop().
    Levels levels;
    // Called by a test to make the level stream fail, as the microphone failure case does.
    Failure failure;
    // These count the manager's calls, so a test can check, for example, that switching off after
    // a restart makes two stops.
    int starts = 0;
    int stops = 0;

    void start(Levels l, Failure f) override
    {
        ++starts;
        levels = std::move(l);
        failure = std::move(f);
    }
    // Clearing both callbacks lets a test tell that the manager let go of the stream, and it makes
    // play() deliver nothing more.
    void stop() override
    {
        ++stops;
        levels = nullptr;
        failure = nullptr;
    }
};

constexpr int kFrames = AudioLevelSource::kFramesPerLevel;
constexpr auto kBuffer = 64ms; // 1024 frames at 16 kHz

// Synthetic microphone signals, sample by sample.
float quietRoom(long long n)
{
    return 0.002f * float(std::sin(double(n) * 0.37)); // about -57 dB
}

// Speech a little below the level calibrated on quietRoom (about -51 dB against -45).
float softVoice(long long n)
{
    return 0.004f * float(std::sin(2 * 3.14159265358979 * 220.0 * double(n) / 16000.0));
}

float voice(long long n)
{
    return 0.3f * float(std::sin(2 * 3.14159265358979 * 220.0 * double(n) / 16000.0)); // about -13 dB
}

struct Continuous {
    FakeLevelSource levels;
    FakeRecorderFactory recorders;
    // The manager owns the uploader once it is moved in. This pointer only lets tests inspect and
    // answer requests, and it stays valid as long as the manager lives.
    FakeUploader *uploader = nullptr;
    FakeHistory history;
    FakeAlerts alerts;
    FakeSettings settings;
    FakeAppState appState;
    FakeClock clock;
    // Every text the manager's paste callback received, in order.
    QStringList pasted;
    int stoppedByFailure = 0;
    // Declared after every fake it refers to, so it is destroyed before them.
    std::unique_ptr<ContinuousSpeechManager> manager;
    // The running sample index, so a signal keeps its phase from one play() call to the next.
    long long sample = 0;

    Continuous()
    {
        auto own = std::make_unique<FakeUploader>();
        uploader = own.get();
        // The last two services are the paste callback and the failure-stop callback, which the
        // fixture turns into the pasted list and the stoppedByFailure count.
        manager = std::make_unique<ContinuousSpeechManager>(ContinuousSpeechManager::Services{
            levels, recorders, std::move(own), history, alerts, settings, appState, clock,
            [this](const QString &text) { pasted.append(text); }, [this] { ++stoppedByFailure; }});
    }

    // Plays `duration` of a signal through the level source, buffer by buffer, the clock following.
    void play(const std::function<float(long long)> &signal, std::chrono::milliseconds duration)
    {
        std::vector<float> buffer(kFrames);
        // The duration is rounded up to whole buffers: 2100 ms gives the buffers starting at 0,
        // 64, …, 2048 ms, which makes 33 of them.
        for (auto played = 0ms; played < duration; played += kBuffer) {
            for (float &x : buffer)
                x = signal(sample++);
            // The clock moves before the level is delivered, so each level carries the time at the
            // end of its buffer.
            clock.advance(kBuffer);
            // With no callback registered the samples and the clock still advance, but no level
            // reaches the manager.
            if (levels.levels)
                levels.levels(speechLevelDb(buffer), clock.now());
        }
    }
    // Delivers a level in dB directly, skipping speechLevelDb. It calls the callback unchecked, so
    // monitoring must have started.
    void level(float db)
    {
        clock.advance(kBuffer);
        levels.levels(db, clock.now());
    }
    // Calibration on a quiet room: threshold about -45 dB.
    void startAndCalibrate()
    {
        manager->startMonitoring();
        // 33 buffers is one more than the 32 that the calibration test shows to be still too few.
        play(quietRoom, 2100ms);
        ASSERT_FALSE(manager->isCalibrating());
    }
    // The recorder made last, which is the one recording the current utterance.
    FakeRecorder *recorder() const { return recorders.last(); }
    // Several turns of the event loop, so that handling the manager has queued, such as reacting
    // to a failure, gets to run.
    static void drain()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
};

} // namespace

TEST(SpeechLevel, FollowsTheMeanSquareFormula)
{
    // All-zero samples must still give a finite level, near -897.1, rather than minus infinity.
    const std::vector<float> silence(kFrames, 0.0f);
    EXPECT_NEAR(speechLevelDb(silence), -897.1f, 0.1f);
    std::vector<float> square(kFrames);
    for (int i = 0; i < kFrames; ++i)
        square[std::size_t(i)] = i % 2 ? 0.5f : -0.5f;
    // Every sample is ±0.5, so the mean square is 0.25, and the expected level is 20·log10(0.25),
    // about -12.04.
    EXPECT_NEAR(speechLevelDb(square), 20.0f * std::log10(0.25f), 0.001f);
}

TEST(ContinuousSpeech, CalibrationSetsTheThresholdTwelveDecibelsAboveTheRoom)
{
    struct Case {
        float roomDb;
        float threshold;
    };
    // The threshold is the room level plus 12 dB, except that a -90 dB room gives -65 rather than
    // -78, so it does not fall below -65 in these cases.
    for (const Case c : {Case{-70.0f, -58.0f}, Case{-90.0f, -65.0f}, Case{-50.0f, -38.0f}}) {
        Continuous t;
        t.manager->startMonitoring();
        EXPECT_TRUE(t.manager->isActive());
        // Before calibration ends, the default threshold is in force.
        EXPECT_EQ(t.manager->thresholdInForce(), ContinuousSpeechManager::kDefaultThresholdDb);
        // 2 s of buffers, the first one starting the clock: still calibrating at 1.984 s.
        for (int i = 0; i < 32; ++i)
            t.level(c.roomDb);
        EXPECT_TRUE(t.manager->isCalibrating()) << c.roomDb;
        // The 33rd buffer crosses the 2 s mark and ends the calibration.
        t.level(c.roomDb);
        EXPECT_FALSE(t.manager->isCalibrating()) << c.roomDb;
        EXPECT_FLOAT_EQ(t.manager->thresholdInForce(), c.threshold) << c.roomDb;
        // Nothing was judged meanwhile, so the first utterance's recorder still runs.
        ASSERT_NE(t.recorder(), nullptr);
        EXPECT_EQ(t.recorder()->stops, 0);
    }
}

TEST(ContinuousSpeech, AnUtteranceEndsAfterMoreSilenceThanTheThreshold)
{
    Continuous t;
    t.manager->startMonitoring();
    for (int i = 0; i < 33; ++i)
        t.level(-70.0f); // threshold -58
    t.level(-58.0f);     // exactly at the threshold: quiet, the silence clock starts here
    // Together with the 64 ms that level() adds, the next level comes exactly 1500 ms after the
    // first quiet one.
    t.clock.advance(1500ms - kBuffer);
    t.level(-70.0f); // 1500 ms of silence: not more than the threshold
    EXPECT_EQ(t.recorder()->stops, 0);
    // The clock goes back 63 ms and level() adds 64 ms, so this level comes 1501 ms after the
    // silence began, which is now more than the threshold.
    t.clock.advance(1ms - kBuffer);
    t.level(-70.0f);
    EXPECT_EQ(t.recorder()->stops, 1);
}

TEST(ContinuousSpeech, SpeechThenAPauseIsUploadedPastedAndKeptInTheHistory)
{
    Continuous t;
    t.startAndCalibrate();
    FakeRecorder *first = t.recorder();
    // The first recorder ran through calibration; it holds the room and the first sentence.
    t.play(voice, 1000ms);
    // 1600 ms of room is more than 1500 ms of silence, so the utterance ends here and its recorder
    // is stopped.
    t.play(quietRoom, 1600ms);
    ASSERT_EQ(first->stops, 1);
    // The upload starts only once the stopped recorder has finished its file.
    first->finish();
    ASSERT_EQ(t.uploader->requests.size(), 1u);
    const TranscriptionUploadRequest &request = t.uploader->requests[0];
    EXPECT_EQ(request.filePath, first->filePath);
    EXPECT_EQ(request.requestId, first->requestId);
    EXPECT_EQ(request.languages, QStringLiteral("en,de"));
    EXPECT_FALSE(request.diarization);
    EXPECT_FALSE(request.ai.has_value());
    // The next utterance's recorder runs at once.
    ASSERT_EQ(t.recorders.made.size(), 2u);
    EXPECT_EQ(t.recorder()->records, 1);

    t.uploader->replyAndFinish(QVariantMap{{"text", " Hello there. "}, {"language", "en"}});
    // The transcript is pasted as the server returned it, surrounding spaces included.
    EXPECT_EQ(t.pasted, QStringList{QStringLiteral(" Hello there. ")});
    ASSERT_EQ(t.history.rows.size(), 1u);
    EXPECT_EQ(t.history.rows[0].level, HistoryManagerLogLevel::success);
    EXPECT_EQ(t.history.rows[0].filePath, first->filePath);
    // The reply's language is stored in the settings.
    EXPECT_EQ(t.settings.lastLanguage, QStringLiteral("en"));
    // A pasted utterance keeps its file.
    EXPECT_TRUE(t.recorders.removed.isEmpty());
}

TEST(ContinuousSpeech, OnlyUtterancesThatMayHoldSpeechAreUploadedAndNoneIsDropped)
{
    struct Part {
        std::function<float(long long)> signal;
        std::chrono::milliseconds duration;
    };
    struct Case {
        const char *name;
        // Played after the calibration and the room's first 1.6 s, which end the calibration's utterance.
        std::vector<Part> signal;
        // Utterances by the order their recorders started, 0 being the one begun during the calibration.
        std::vector<std::size_t> uploaded;
        // Uploads that had to wait out the rate limit.
        std::size_t waited;
    };
    const Case cases[] = {
        {"a minute of silence", {{quietRoom, 60s}}, {0}, 0},
        // The phrase ends 2.75 s after the sentence's upload began, inside its 2.85 s.
        {"a sentence, a short pause after its cut, a 0.8 s phrase",
         {{voice, 1500ms}, {quietRoom, 1600ms}, {quietRoom, 300ms}, {voice, 800ms}, {quietRoom, 4000ms}},
         {0, 1, 2},
         1},
        {"speech below the threshold only", {{softVoice, 10s}, {quietRoom, 1600ms}}, {0}, 0},
    };
    for (const Case &c : cases) {
        Continuous t;
        std::map<QString, std::chrono::milliseconds> completedAt;
        std::vector<std::chrono::milliseconds> uploadedAt;
        // The recorders complete their files and the server answers at once, buffer by buffer; the
        // calibration's utterance holds only the room.
        const auto listen = [&](const Part &part) {
            for (auto played = 0ms; played < part.duration; played += kBuffer) {
                t.play(part.signal, kBuffer);
                if (t.recorder()->stops > 0) {
                    completedAt[t.recorder()->filePath] = t.clock.now();
                    t.recorder()->finish();
                }
                if (t.uploader->running) {
                    uploadedAt.push_back(t.clock.now());
                    const QString path = t.uploader->requests.back().filePath;
                    const QString text = path == t.recorders.made[0]->filePath ? QString() : QFileInfo(path).fileName();
                    t.uploader->replyAndFinish(QVariantMap{{"text", text}, {"language", "en"}});
                }
            }
        };
        t.startAndCalibrate();
        // This is the minimum gap between the starts of two uploads under the default settings.
        ASSERT_EQ(t.manager->minimumUploadInterval(), 2850ms) << "the defaults";
        listen({quietRoom, 1600ms});
        for (const Part &part : c.signal)
            listen(part);

        QStringList uploaded;
        QStringList inserted;
        // Utterance 0 is expected among the uploads, but its empty text pastes nothing.
        for (const std::size_t i : c.uploaded) {
            ASSERT_LT(i, t.recorders.made.size()) << c.name;
            uploaded.append(t.recorders.made[i]->filePath);
            if (i > 0)
                inserted.append(QFileInfo(t.recorders.made[i]->filePath).fileName());
        }
        QStringList requested;
        for (const TranscriptionUploadRequest &request : t.uploader->requests)
            requested.append(request.filePath);
        EXPECT_EQ(requested, uploaded) << c.name;
        EXPECT_EQ(t.pasted, inserted) << c.name;
        EXPECT_EQ(t.manager->pendingUploads(), 0u) << c.name;

        std::size_t waited = 0;
        // An upload counts as having waited when its file was complete less than one interval
        // after the previous upload began, so only the rate limit held it back.
        for (std::size_t i = 1; i < uploadedAt.size(); ++i) {
            EXPECT_GE(uploadedAt[i] - uploadedAt[i - 1], t.manager->minimumUploadInterval()) << c.name;
            if (completedAt[requested[qsizetype(i)]] - uploadedAt[i - 1] < t.manager->minimumUploadInterval())
                ++waited;
        }
        EXPECT_EQ(waited, c.waited) << c.name;

        // More utterances ended than were uploaded; only the inserted ones keep their files (the
        // calibration's came back empty).
        EXPECT_GT(completedAt.size(), uploaded.size()) << c.name;
        for (const auto &completed : completedAt) {
            const QString &path = completed.first;
            // A file is deleted when it was not uploaded, or when it is the calibration's file,
            // whose blank answer also gets it deleted.
            EXPECT_EQ(t.recorders.removed.contains(path), !uploaded.contains(path) || path == uploaded[0])
                << c.name << " " << path.toStdString();
        }
    }
}

TEST(ContinuousSpeech, AMinuteOfSilenceDoesNotHoldBackTheNextSentence)
{
    struct Case {
        const char *name;
        bool serverAnswersAtOnce;
    };
    for (const Case c : {Case{"quick server", true}, Case{"server answers only later", false}}) {
        Continuous t;
        QString sentencePath;
        std::size_t finished = 0;
        std::size_t mostWaiting = 0;
        // Only the file recorded while the sentence was spoken gets text; every silent one gets an
        // empty answer.
        const auto answer = [&] {
            const bool sentence = t.uploader->requests.back().filePath == sentencePath;
            t.uploader->replyAndFinish(sentence ? QVariantMap{{"text", "A sentence."}, {"language", "en"}}
                                                : QVariantMap{{"text", ""}, {"language", "en"}});
        };
        // The recorders complete their files and the server answers as they would, buffer by buffer.
        const auto listen = [&](const std::function<float(long long)> &signal, std::chrono::milliseconds duration,
                                bool serverAnswers) {
            for (auto played = 0ms; played < duration; played += kBuffer) {
                t.play(signal, kBuffer);
                if (t.recorder()->stops > 0) {
                    t.recorder()->finish();
                    ++finished;
                }
                // The longest queue seen, checked against the cap on waiting uploads.
                mostWaiting = std::max(mostWaiting, t.manager->pendingUploads());
                if (serverAnswers && t.uploader->running)
                    answer();
            }
        };
        t.startAndCalibrate();
        listen(quietRoom, 60s, c.serverAnswersAtOnce);
        // 60 s of room noise cut into more than 30 separate utterances.
        EXPECT_GT(finished, 30u) << c.name;
        EXPECT_LE(mostWaiting, ContinuousSpeechManager::kMaxWaitingUploads) << c.name;
        // Every silent file was uploaded, is waiting for the uploader or was removed: none is left behind.
        QSet<QString> accounted(t.recorders.removed.begin(), t.recorders.removed.end());
        for (const TranscriptionUploadRequest &request : t.uploader->requests)
            accounted.insert(request.filePath);
        // The set holds distinct paths, so every finished file must be in exactly one of three
        // places: deleted, requested, or still waiting.
        EXPECT_EQ(std::size_t(accounted.size()) + t.manager->pendingUploads(), finished) << c.name;

        // The recorder running now is the one that will hold the sentence.
        sentencePath = t.recorder()->filePath;
        listen(voice, 1500ms, c.serverAnswersAtOnce);
        listen(quietRoom, 1600ms, c.serverAnswersAtOnce);
        // Exactly one recorder, the one now listening, is left unfinished.
        ASSERT_EQ(t.recorders.made.size(), finished + 1) << c.name;
        if (!c.serverAnswersAtOnce) {
            // The upload in flight, then at most the waiting silent ones, then the sentence.
            for (std::size_t i = 0; i <= ContinuousSpeechManager::kMaxWaitingUploads && t.pasted.isEmpty(); ++i)
                answer();
        }
        EXPECT_EQ(t.pasted, QStringList{QStringLiteral("A sentence.")}) << c.name;
        EXPECT_EQ(t.manager->pendingUploads(), 0u) << c.name;
    }
}

TEST(ContinuousSpeech, TooShortUtterancesAreDeletedNotUploaded)
{
    Continuous t;
    t.startAndCalibrate();
    FakeRecorder *first = t.recorder();
    // Stopping ends the calibration's utterance, and that utterance is uploaded.
    t.manager->stopMonitoring();
    first->finish();
    t.manager->startMonitoring();
    FakeRecorder *shortOne = t.recorder();
    // 399 ms of recording is below the minimum length, so the file is deleted rather than sent.
    t.clock.advance(399ms);
    t.manager->stopMonitoring();
    shortOne->finish();
    EXPECT_TRUE(t.recorders.removed.contains(shortOne->filePath));
    EXPECT_EQ(t.uploader->requests.size(), 1u);
}

TEST(ContinuousSpeech, UtterancesWaitForTheUploaderInTheOrderTheyWereSpoken)
{
    Continuous t;
    t.settings.silenceMs = 100;
    t.settings.minimumMs = 100; // one upload per 300 ms
    EXPECT_EQ(t.manager->minimumUploadInterval(), 300ms);
    t.startAndCalibrate();
    // Four spoken utterances while the first upload runs: more than the silent ones may wait, none dropped.
    QStringList paths;
    // Each 200 ms of room is more than the 100 ms silence setting, so every round ends one
    // utterance.
    for (int i = 0; i < 4; ++i) {
        FakeRecorder *current = t.recorder();
        t.play(voice, 300ms);
        t.play(quietRoom, 200ms);
        ASSERT_EQ(current->stops, 1);
        paths.append(current->filePath);
        current->finish();
    }
    ASSERT_EQ(t.uploader->requests.size(), 1u);
    // One upload is running and the other three are queued: more spoken utterances wait than the
    // cap lets silent ones wait.
    EXPECT_EQ(t.manager->pendingUploads(), 3u);
    const QStringList words{"one", "two", "three", "four"};
    for (int i = 0; i < 4; ++i) {
        // The next request goes out only after the previous answer, and in the order the
        // utterances were spoken.
        ASSERT_EQ(t.uploader->requests.size(), std::size_t(i + 1));
        EXPECT_EQ(t.uploader->requests[std::size_t(i)].filePath, paths[i]);
        t.uploader->replyAndFinish(QVariantMap{{"text", words[i]}, {"language", "en"}});
    }
    EXPECT_EQ(t.pasted, words);
    EXPECT_TRUE(t.recorders.removed.isEmpty());
}

TEST(ContinuousSpeech, SwitchedOffWhileAnUtteranceWaitsOutTheRateLimitItIsStillUploaded)
{
    Continuous t;
    t.settings.silenceMs = 100;
    t.settings.minimumMs = 100; // one upload per 300 ms
    t.startAndCalibrate();
    FakeRecorder *first = t.recorder();
    t.play(voice, 300ms);
    t.play(quietRoom, 200ms);
    first->finish();
    ASSERT_EQ(t.uploader->requests.size(), 1u);
    t.uploader->replyAndFinish(QVariantMap{{"text", "one"}, {"language", "en"}});

    // Words said at once after, and switched off: no level buffer keeps the time any more.
    FakeRecorder *second = t.recorder();
    // 150 ms of voice ends well within the 300 ms since the first upload began, so the second file
    // must wait out the rate limit.
    t.play(voice, 150ms);
    t.manager->stopMonitoring();
    second->finish();
    // The finished file is held back rather than sent or deleted.
    EXPECT_EQ(t.uploader->requests.size(), 1u);
    EXPECT_EQ(t.manager->pendingUploads(), 1u);
    EXPECT_FALSE(t.recorders.removed.contains(second->filePath));
    t.clock.advance(t.manager->minimumUploadInterval());
    // With no level buffers arriving any more, the waiting upload has to be sent from the event
    // loop once the clock has passed the interval.
    EXPECT_TRUE(QTest::qWaitFor([&] { return t.uploader->requests.size() == 2u; }, 5000));
    ASSERT_EQ(t.uploader->requests.size(), 2u);
    EXPECT_EQ(t.uploader->requests[1].filePath, second->filePath);
    t.uploader->replyAndFinish(QVariantMap{{"text", "two"}, {"language", "en"}});
    EXPECT_EQ(t.pasted, (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
    EXPECT_TRUE(t.recorders.removed.isEmpty());
}

TEST(ContinuousSpeech, ResultsThatAreNotATranscript)
{
    struct Case {
        const char *name;
        std::optional<QVariantMap> result;
        std::optional<DictationError> error;
        bool internet;
        bool fileRemoved;
        std::optional<HistoryManagerLogLevel> row;
        QString alert;
    };
    // A blank text is treated as nothing said: its file is deleted, and nothing is logged or
    // alerted. Each other case keeps the file, adds an error row and shows an alert.
    const Case cases[] = {
        {"blank text", QVariantMap{{"text", " \n\t "}, {"language", "en"}}, std::nullopt, true, true, std::nullopt, {}},
        {"text without language", QVariantMap{{"text", "hi"}}, std::nullopt, true, false, HistoryManagerLogLevel::error,
         DictationError::localized(ODLLocalizedError::unknownError).localizedDescription},
        {"nothing, offline", std::nullopt, std::nullopt, false, false, HistoryManagerLogLevel::error,
         DictationError::localized(ODLLocalizedError::networkError).localizedDescription},
        {"error", std::nullopt, DictationError::message(std::nullopt, QStringLiteral("Server error (500)")), true,
         false, HistoryManagerLogLevel::error, QStringLiteral("Server error (500)")},
    };
    for (const Case &c : cases) {
        Continuous t;
        // With no internet connection, an empty result is reported as a network error rather than
        // an unknown one.
        t.appState.internet = c.internet;
        t.startAndCalibrate();
        FakeRecorder *first = t.recorder();
        t.manager->stopMonitoring();
        first->finish();
        ASSERT_EQ(t.uploader->requests.size(), 1u) << c.name;
        // Every case is answered with status 500 together with its own result and error.
        t.uploader->replyAndFinish(c.result, 500, c.error);
        EXPECT_TRUE(t.pasted.isEmpty()) << c.name;
        EXPECT_EQ(t.recorders.removed.contains(first->filePath), c.fileRemoved) << c.name;
        if (c.row) {
            ASSERT_EQ(t.history.rows.size(), 1u) << c.name;
            EXPECT_EQ(t.history.rows[0].level, *c.row) << c.name;
            EXPECT_EQ(t.alerts.lastText(), c.alert) << c.name;
        } else {
            EXPECT_TRUE(t.history.rows.empty()) << c.name;
            EXPECT_TRUE(t.alerts.alerts.empty()) << c.name;
        }
    }
}

TEST(ContinuousSpeech, SwitchingOffStopsRecordingButStillInsertsWhatWasSaid)
{
    Continuous t;
    t.startAndCalibrate();
    FakeRecorder *first = t.recorder();
    t.play(voice, 500ms);
    t.manager->stopMonitoring();
    EXPECT_FALSE(t.manager->isActive());
    EXPECT_EQ(first->stops, 1);
    EXPECT_EQ(t.levels.stops, 2); // the restart's own stop, and this one
    first->finish();
    // Once monitoring is off, no next recorder starts, but the stopped recorder's file is still
    // uploaded and pasted.
    EXPECT_EQ(t.recorders.made.size(), 1u) << "no recorder starts once it is off";
    ASSERT_EQ(t.uploader->requests.size(), 1u);
    t.uploader->replyAndFinish(QVariantMap{{"text", "late words"}, {"language", "en"}});
    EXPECT_EQ(t.pasted, QStringList{QStringLiteral("late words")});

    // Started again, it calibrates afresh.
    t.manager->startMonitoring();
    // A restart drops the earlier threshold and calibrates again from the default.
    EXPECT_TRUE(t.manager->isCalibrating());
    EXPECT_EQ(t.manager->thresholdInForce(), ContinuousSpeechManager::kDefaultThresholdDb);
    EXPECT_EQ(t.recorders.made.size(), 2u);
}

TEST(ContinuousSpeech, AFailingMicrophoneEndsMonitoringAndItCanStartAgain)
{
    struct Case {
        const char *name;
        std::function<void(Continuous &)> fail;
    };
    const Case cases[] = {
        {"recorder", [](Continuous &t) { t.recorder()->fail(); }},
        {"level stream",
         [](Continuous &t) {
             // A failing level stream stops the current recorder, which then finishes its file
             // like any other.
             t.levels.failure(QStringLiteral("source removed"));
             EXPECT_EQ(t.recorder()->stops, 1);
             t.recorder()->finish(); // the stopped recorder completes its file as usual
         }},
    };
    for (const Case &c : cases) {
        Continuous t;
        t.startAndCalibrate();
        c.fail(t);
        // The failure is handled through the event loop, so queued events must run before the
        // checks.
        Continuous::drain();
        EXPECT_FALSE(t.manager->isActive()) << c.name;
        EXPECT_FALSE(t.manager->isRecording()) << c.name;
        EXPECT_EQ(t.stoppedByFailure, 1) << c.name;
        EXPECT_EQ(t.alerts.alerts.size(), 1u) << c.name;
        // A null callback shows that the manager stopped the level stream.
        EXPECT_EQ(t.levels.levels, nullptr) << c.name;

        // Clearing the list makes recorder() refer to the recorder made by the restart.
        t.recorders.made.clear();
        t.manager->startMonitoring();
        EXPECT_TRUE(t.manager->isActive()) << c.name;
        ASSERT_EQ(t.recorders.made.size(), 1u) << c.name;
        EXPECT_EQ(t.recorder()->records, 1) << c.name;
    }
}
