#include "DictationHarness.h"

#include <gtest/gtest.h>

namespace {

const QString kPreset = QStringLiteral("preset-uuid");
const auto kHold = [](ShortcutAction a) { return DictationHarness::shortcut(a, true, kPreset); };

// Quitting while recording: the recording is stopped, and the quit goes on only once its file is
// finished and kept in the history as a cancelled recording.
TEST(DictationQuitTest, QuitWhileRecordingWaitsForTheFileAndKeepsItAsCancelled)
{
    DictationHarness h;
    h.press(kHold(ShortcutAction::recordAndTranscribe));
    h.clock.advance(std::chrono::seconds(3));
    int ready = 0;
    h.controller().prepareToQuit([&] { ++ready; });
    EXPECT_EQ(h.recorders.last()->stops, 1);
    EXPECT_EQ(ready, 0);

    h.recorders.last()->finish();
    DictationHarness::drain();
    EXPECT_EQ(ready, 1);
    ASSERT_FALSE(h.history.rows.empty());
    EXPECT_EQ(h.history.rows.back().message, errorDescription(ODLLocalizedError::userCancelledRecordingError));
    EXPECT_EQ(h.history.rows.back().filePath, std::optional<QString>(h.recorders.last()->filePath));
    EXPECT_TRUE(h.uploader.requests.empty());
    EXPECT_EQ(h.status(), AppActivity::idle);
}

TEST(DictationQuitTest, QuitWhenIdleGoesOnAtOnce)
{
    DictationHarness h;
    int ready = 0;
    h.controller().prepareToQuit([&] { ++ready; });
    EXPECT_EQ(ready, 1);
    EXPECT_TRUE(h.history.rows.empty());
}

// A full disk ends the recording: the user is told the file could not be written (not that the
// recording could not start), the history row names the kept file, and the application is idle.
TEST(DictationQuitTest, AWriteErrorKeepsTheFileInAnErrorRowAndReturnsToIdle)
{
    DictationHarness h;
    const DictationShortcut shortcut = kHold(ShortcutAction::recordAndTranscribe);
    h.press(shortcut);
    h.clock.advance(std::chrono::seconds(3));
    FakeRecorder *recorder = h.recorders.last();
    recorder->callbacks.writeFailed(recorder->filePath, QStringLiteral("No space left on device"));
    DictationHarness::drain();

    EXPECT_EQ(h.status(), AppActivity::idle);
    EXPECT_TRUE(h.uploader.requests.empty());
    ASSERT_FALSE(h.history.rows.empty());
    EXPECT_EQ(h.history.rows.back().filePath, std::optional<QString>(recorder->filePath));
    EXPECT_TRUE(h.history.rows.back().message.contains(QStringLiteral("No space left on device")));
    ASSERT_FALSE(h.alerts.alerts.empty());
    EXPECT_TRUE(h.alerts.lastText().contains(QStringLiteral("could not be saved")));
    EXPECT_FALSE(h.alerts.lastText().contains(QStringLiteral("could not be started")));

    // The key released afterwards changes nothing; the next recording starts.
    h.release(shortcut);
    EXPECT_EQ(recorder->stops, 0);
    h.press(shortcut);
    EXPECT_EQ(h.recorders.made.size(), 2u);
}

// A start that fails tells the user where to look: the folder when the file cannot be created there,
// the microphone only when the capture itself failed.
TEST(DictationQuitTest, AFailedStartNamesTheFolderOrTheMicrophone)
{
    const QString folder = QStringLiteral("/home/someone/Documents/Ordella/recordings");
    struct Case {
        const char *name;
        std::function<void(FakeRecorder &)> fail;
        QString expected;
        QString absent;
    };
    const Case cases[] = {
        {"file", [&](FakeRecorder &r) { r.failToCreateFile(folder); },
         QStringLiteral("The recording could not be started: the folder \"") + folder +
             QStringLiteral("\" is not writable. Please choose another recordings folder in Settings."),
         QStringLiteral("microphone")},
        {"capture", [](FakeRecorder &r) { r.fail(); },
         QStringLiteral("The recording could not be started. Please check your microphone."), folder},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DictationHarness h;
        const DictationShortcut shortcut = kHold(ShortcutAction::recordAndTranscribe);
        h.press(shortcut);
        c.fail(*h.recorders.last());
        DictationHarness::drain();
        EXPECT_EQ(h.status(), AppActivity::idle);
        EXPECT_TRUE(h.uploader.requests.empty());
        ASSERT_EQ(h.alerts.alerts.size(), 1u);
        EXPECT_EQ(h.alerts.lastText(), c.expected);
        EXPECT_FALSE(h.alerts.lastText().contains(c.absent));
        h.release(shortcut);
    }
}

} // namespace
