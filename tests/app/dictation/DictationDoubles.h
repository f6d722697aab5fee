/*
 * Implements each dictation-service interface with public fields that a test sets before a call
 * and reads afterwards. Asynchronous answers are modeled in two ways. Some fakes answer at once
 * from a configured result; others store the callback for the test to fire later. Examples are the
 * recorder's callbacks, the uploader's callbacks, `pendingActivation` and `pendingCopy`. The
 * recorder and uploader factories return unique_ptrs but keep raw pointers in `made`, which stay
 * valid only while the caller owns those objects. The same harness also drives FakeInserter
 * through a FrontmostApplications pointer, so insertions can be matched to the process in front.
 */
#pragma once

// Doubles of the services the dictation flow calls. Each records what it was asked and lets a
// test decide what happens next (a recorder's file, an upload's reply, a failed activation…).

#include "app/dictation/DictationServices.h"

#include <QDir>
#include <QMimeData>
#include <QSet>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The request ids start empty. The cancel tests compare `cancelled` with `initiated` to see which
// request was marked cancelled.
class FakeAppState : public DictationAppState {
public:
    bool internet = true;
    std::optional<QUuid> initiated;
    std::optional<QUuid> cancelled;
    std::optional<DictationShortcut> active;
    std::optional<DictationShortcut> floating;
    // Counts calls only; there is no error text to clear.
    int lastErrorClears = 0;

    bool internetAvailable() const override { return internet; }
    std::optional<QUuid> lastGloballyInitiatedRequestID() const override { return initiated; }
    void setLastGloballyInitiatedRequestID(const std::optional<QUuid> &id) override { initiated = id; }
    std::optional<QUuid> lastGloballyCancelledRequestID() const override { return cancelled; }
    void setLastGloballyCancelledRequestID(const std::optional<QUuid> &id) override { cancelled = id; }
    std::optional<DictationShortcut> currentlyActiveUserShortcut() const override { return active; }
    // Clearing the active shortcut also drops `floating`. Setting one leaves `floating` as it was,
    // since only a test assigns that field.
    void setCurrentlyActiveUserShortcut(const std::optional<DictationShortcut> &shortcut) override
    {
        active = shortcut;
        if (!shortcut)
            floating.reset();
    }
    std::optional<DictationShortcut> floatingButtonMenuShortcut() const override { return floating; }
    void clearLastKnownErrorLocalizedDescription() override { ++lastErrorClears; }
};

class FakeSettings : public DictationSettings {
public:
    // Sounds are off by default, so flows under test play nothing unless a test turns them on. The
    // sound names are fixed.
    bool sound = false;
    bool startSound = false;
    bool stopSound = false;
    int minimumMs = 400;
    int tapMinutes = 10;
    int silenceMs = 1500;
    bool floatingButton = true;
    QString lastLanguage;

    bool soundEnabled() const override { return sound; }
    bool playSoundOnRecordingStart() const override { return startSound; }
    QString recordingStartSoundName() const override { return QStringLiteral("Pop"); }
    bool playSoundOnRecordingStop() const override { return stopSound; }
    QString recordingStopSoundName() const override { return QStringLiteral("Blow"); }
    int minimumRecordingDuration() const override { return minimumMs; }
    int tapAndRecordTimeoutMinutes() const override { return tapMinutes; }
    int cttsSilenceTresholdMs() const override { return silenceMs; }
    bool floatingButtonActivation() const override { return floatingButton; }
    void setLastDetectedLanguageCode(const QString &code) override { lastLanguage = code; }
};

class FakeMicrophone : public DictationMicrophone {
public:
    // A present, unmuted device at volume 0.8 by default. A test sets `device` to nullopt for no
    // input device.
    std::optional<MicDevice> device = MicDevice{7, QStringLiteral("Test Mic"), MicDeviceTransportType::usb};
    MicrophoneMuteState mute = MicrophoneMuteState::notMuted;
    std::optional<float> volume = 0.8f;
    bool unmuteWorks = true;
    bool volumeWorks = true;
    std::vector<float> volumesSet;
    int unmutes = 0;

    std::optional<MicDevice> selectOptimalInputDevice() override { return device; }
    MicrophoneMuteState muteState(const MicDevice &) override { return mute; }
    // Counts every call as an unmute, whatever the flag, and reports `unmuteWorks`. The mute state
    // itself never changes.
    bool setMuted(const MicDevice &, bool) override
    {
        ++unmutes;
        return unmuteWorks;
    }
    std::optional<float> inputVolume(const MicDevice &) override { return volume; }
    // Every requested volume is recorded, even a failed one. `volume` changes only when
    // `volumeWorks` is set.
    bool setInputVolume(const MicDevice &, float v) override
    {
        volumesSet.push_back(v);
        if (volumeWorks)
            volume = v;
        return volumeWorks;
    }
};

class FakeRecorder : public DictationRecorder {
public:
    explicit FakeRecorder(QString path, bool failOnRecord) : filePath(std::move(path)), m_failOnRecord(failOnRecord) {}

    QString filePath;
    QUuid requestId;
    int records = 0;
    int stops = 0;
    Callbacks callbacks;

    void setCallbacks(Callbacks c) override { callbacks = std::move(c); }
    // With `failOnRecord`, the failure callback runs inside record, before record returns to the
    // flow.
    void record(const QUuid &id) override
    {
        requestId = id;
        ++records;
        if (m_failOnRecord)
            callbacks.failed(QStringLiteral("no input stream"));
    }
    void stop() override { ++stops; }

    // What the real recorder does when its file is written.
    void finish(bool success = true) { callbacks.finished(filePath, success); }
    // Plays a recording that fails after it has started, unlike the failure inside record.
    void fail() { callbacks.failed(QStringLiteral("stream died")); }
    // Reports the folder with a fixed reason, as when the file could not be created.
    void failToCreateFile(const QString &folder)
    {
        callbacks.fileNotCreated(folder, QStringLiteral("cannot create rec_1.caf: Permission denied"));
    }

private:
    bool m_failOnRecord;
};

class FakeRecorderFactory : public DictationRecorderFactory {
public:
    std::vector<FakeRecorder *> made;
    QStringList removed;
    bool failOnRecord = false;
    int counter = 0;

    // Each call gives a new path. The first is /tmp/recordings/rec_1.caf, then rec_2.caf, and so
    // on.
    QString newRecordingPath(const QDateTime &) override
    {
        return QStringLiteral("/tmp/recordings/rec_%1.caf").arg(++counter);
    }
    // The factory keeps only a raw pointer. The flow owns the recorder, and `last()` reads the
    // newest one.
    std::unique_ptr<DictationRecorder> makeRecorder(const QString &filePath) override
    {
        auto recorder = std::make_unique<FakeRecorder>(filePath, failOnRecord);
        made.push_back(recorder.get());
        return recorder;
    }
    void removeRecording(const QString &filePath) override { removed.append(filePath); }
    QStringList missing; // files that are gone
    // Listed missing files win first. Otherwise the cleaned path decides.
    // "/tmp/recordings/a/../b.caf" cleans to "/tmp/recordings/b.caf" and counts as a recording.
    // "/tmp/recordings/../x.caf" cleans to "/tmp/x.caf" and counts as outside.
    FileCheck checkRecordingFile(const QString &filePath) const override
    {
        if (missing.contains(filePath))
            return FileCheck::missing;
        return QDir::cleanPath(filePath).startsWith(QLatin1String("/tmp/recordings/")) ? FileCheck::recording
                                                                                       : FileCheck::outside;
    }

    // Null when no recorder has been made yet.
    FakeRecorder *last() const { return made.empty() ? nullptr : made.back(); }
};

class FakeUploader : public TranscriptionUploader {
public:
    std::vector<TranscriptionUploadRequest> requests;
    Callbacks callbacks;
    // Kept after a cancel, to play an upload that answers anyway.
    Callbacks lastCallbacks;
    int cancels = 0;
    bool running = false;

    // A given code passes through unchanged. Without one, a fixed two-language list is used.
    QString inputLanguageCodes(const std::optional<QString> &code) override
    {
        return code ? *code : QStringLiteral("en,de");
    }
    void uploadRecording(const TranscriptionUploadRequest &request, Callbacks c) override
    {
        requests.push_back(request);
        // Copied before the move, so `lastCallbacks` stays usable after `callbacks` is cleared by
        // a cancel or finish.
        lastCallbacks = c;
        callbacks = std::move(c);
        running = true;
    }
    // Every call is counted, even with no upload running. The finished callback runs only for a
    // running upload.
    void cancelUpload() override
    {
        ++cancels;
        if (!running)
            return;
        running = false;
        // Taken out before `callbacks` is cleared, because clearing destroys it. Later `reply`
        // calls then reach nobody; only `lastCallbacks` can still deliver a late answer.
        auto finished = callbacks.finished;
        callbacks = {};
        if (finished)
            finished();
    }

    // Does nothing after a cancel or finish, since `callbacks` is then empty.
    void reply(const std::optional<QVariantMap> &result, std::optional<qint64> status = std::nullopt,
               const std::optional<DictationError> &error = std::nullopt)
    {
        if (callbacks.result)
            callbacks.result(result, status, error);
    }
    // Like a cancel, but without counting one. The finished callback runs once at most, because
    // `callbacks` is cleared first.
    void finish()
    {
        running = false;
        auto finished = callbacks.finished;
        callbacks = {};
        if (finished)
            finished();
    }
    // A whole single reply: the result, then the end of the upload.
    void replyAndFinish(const std::optional<QVariantMap> &result, std::optional<qint64> status = std::nullopt,
                        const std::optional<DictationError> &error = std::nullopt)
    {
        reply(result, status, error);
        finish();
    }
};

// Each made uploader is kept as a raw pointer. The re-transcription tests reach uploaders other
// than the harness's main one through it.
class FakeUploaderFactory : public TranscriptionUploaderFactory {
public:
    std::vector<FakeUploader *> made;
    std::unique_ptr<TranscriptionUploader> makeUploader() override
    {
        auto uploader = std::make_unique<FakeUploader>();
        made.push_back(uploader.get());
        return uploader;
    }
};

class FakeInserter : public TextInserter {
public:
    QStringList injected;
    // The application in front at each insertion, when `frontmost` is set.
    QList<std::optional<qint64>> injectedInto;
    FrontmostApplications *frontmost = nullptr;
    QStringList clipboard;
    // Identity by default, so text passes through unchanged unless a test installs a mapping.
    std::function<QString(const QString &)> substitutions = [](const QString &t) { return t; };

    QString applySubstitutions(const QString &text) override { return substitutions(text); }
    void injectText(const QString &text) override
    {
        injected.append(text);
        if (frontmost)
            injectedInto.append(frontmost->frontmostProcessId());
    }
    void putOnClipboard(const QString &text) override { clipboard.append(text); }
};

class FakeAI : public AIExecutor {
public:
    struct Run {
        QUuid runId;
        QString itemId;
        QString text;
        bool expectingCompletion;
        std::optional<IntelligenceActionCompletionType> completionType;
    };
    std::map<QString, AICompletionPromptId> serverItems;
    AIRunStart answer = AIRunStart::started;
    std::vector<Run> runs;
    // The id of the newest run, kept when `runs` is cleared.
    QUuid lastRunId;
    QStringList resultsWindow;
    int cancels = 0;
    std::vector<QUuid> cancelled;
    int serverRunCancels = 0;

    // Items a test has not put in `serverItems` have no prompt id.
    std::optional<AICompletionPromptId> promptIdForItemWithId(const QString &itemId) override
    {
        const auto it = serverItems.find(itemId);
        if (it == serverItems.end())
            return std::nullopt;
        return it->second;
    }
    // Records each run, ignoring the unnamed flag, and returns the configured `answer`. That is
    // `started` unless a test changes it.
    AIRunStart executeActionForItemWithText(const AIRun &run, const QString &itemId, const QString &text, bool,
                                            bool expectingCompletion,
                                            std::optional<IntelligenceActionCompletionType> type) override
    {
        runs.push_back({run.id, itemId, text, expectingCompletion, type});
        // Kept separately so a test can clear `runs` and still deliver a late result for this run.
        lastRunId = run.id;
        return answer;
    }
    void openIntelligenceResultsWindow(const QString &text) override { resultsWindow.append(text); }
    // Only recorded; no run is actually stopped.
    void cancel(const QUuid &runId) override
    {
        ++cancels;
        cancelled.push_back(runId);
    }
    void cancelServerRuns() override { ++serverRunCancels; }
};

class FakeOverlays : public OverlayPresenter {
public:
    bool ready = true;
    QStringList events;

    bool panelsReady() const override { return ready; }
    void showOverlay(DictationOverlay overlay) override
    {
        switch (overlay) {
        case DictationOverlay::recording:
            events.append(QStringLiteral("recording"));
            break;
        case DictationOverlay::transcribing:
            events.append(QStringLiteral("transcribing"));
            break;
        case DictationOverlay::intelligizing:
            events.append(QStringLiteral("intelligizing"));
            break;
        }
    }
    void showAirButton() override { events.append(QStringLiteral("button")); }
    // Both flags are written into the event text, so tests can compare them as a string.
    void removeOverlay(bool force, bool preserve) override
    {
        events.append(QStringLiteral("remove(%1,%2)").arg(force).arg(preserve));
    }
    // Empty when nothing has been shown yet.
    QString last() const { return events.isEmpty() ? QString() : events.last(); }
};

class FakeStatusImage : public StatusImageDisplay {
public:
    QStringList images;
    void setStatusImage(const QString &name) override { images.append(name); }
    QString last() const { return images.isEmpty() ? QString() : images.last(); }
};

class FakeHistory : public HistoryWriter {
public:
    struct Row {
        HistoryManagerLogLevel level;
        QString message;
        std::optional<QString> filePath;
        QUuid requestId;
    };
    std::vector<Row> rows;
    // Defaults to an empty entry rather than a fetch error, so "no recording yet" is the starting
    // case.
    std::variant<std::optional<Entry>, FetchError> newest = std::optional<Entry>();

    void log(HistoryManagerLogLevel level, const QString &message, const std::optional<QString> &filePath,
             const QUuid &requestId) override
    {
        rows.push_back({level, message, filePath, requestId});
    }
    std::variant<std::optional<Entry>, FetchError> newestEntry() override { return newest; }
};

class FakeSounds : public SoundPlayer {
public:
    QStringList played;
    void play(const QString &name) override { played.append(name); }
};

class FakeFrontmost : public FrontmostApplications {
public:
    std::optional<qint64> front = 4242;
    QSet<qint64> running{4242};
    // When set, activation answers at once with this value; otherwise it waits for answerActivation().
    std::optional<bool> activationResult = true;
    std::vector<qint64> activations;
    std::function<void(bool)> pendingActivation;

    std::optional<qint64> frontmostProcessId() override { return front; }
    bool isRunning(qint64 pid) override { return running.contains(pid); }
    // With a configured result, the done callback runs at once, and success also makes `pid` the
    // front process. Without one, the callback waits for answerActivation.
    void activate(qint64 pid, std::function<void(bool)> done) override
    {
        activations.push_back(pid);
        if (activationResult) {
            if (*activationResult)
                front = pid;
            done(*activationResult);
        } else {
            pendingActivation = std::move(done);
        }
    }
    void answerActivation(bool ok)
    {
        // Cleared before the call, so a stored activation is answered once at most. A second
        // answer does nothing.
        auto done = std::exchange(pendingActivation, {});
        if (done)
            done(ok);
    }
};

class FakeAlerts : public ErrorPresenter {
public:
    struct Alert {
        DictationError error;
        std::optional<qint64> statusCode;
        bool showEvenIfRepeated;
        bool showNeverShowAgain;
    };
    std::vector<Alert> alerts;

    void showErrorDialog(const DictationError &error, std::optional<qint64> statusCode, bool repeated,
                         bool neverShow) override
    {
        alerts.push_back({error, statusCode, repeated, neverShow});
    }
    // Empty when no alert was shown. Tests print it to explain an unexpected alert.
    QString lastText() const { return alerts.empty() ? QString() : alerts.back().error.localizedDescription; }
};

class FakeContinuousSpeech : public ContinuousSpeech {
public:
    bool active = false;
    bool startWorks = true;
    int starts = 0;
    int stops = 0;

    bool isActive() const override { return active; }
    // Every start is counted. With `startWorks` false, monitoring stays inactive.
    void startMonitoring() override
    {
        ++starts;
        active = startWorks;
    }
    void stopMonitoring() override
    {
        ++stops;
        active = false;
    }
};

class FakeWindows : public MainWindowOpener {
public:
    QStringList tabs;
    void showMainWindow(const QString &tab) override { tabs.append(tab); }
};

class FakeClipboard : public SelectionClipboard {
public:
    std::shared_ptr<QMimeData> contents;
    std::optional<QString> selection;
    // What the copy keystroke does; none = it has not answered yet (the test answers later).
    std::optional<CopyResult> copyResult = CopyResult{false, std::nullopt};
    std::function<void(CopyResult)> pendingCopy;
    int copies = 0;
    std::vector<Snapshot> restored;

    // No contents gives a null snapshot. Otherwise every format is copied byte for byte, so later
    // changes to `contents` do not reach the snapshot.
    Snapshot saveClipboard() override
    {
        if (!contents)
            return nullptr;
        auto copy = std::make_shared<QMimeData>();
        for (const QString &format : contents->formats())
            copy->setData(format, contents->data(format));
        return copy;
    }
    // Restoring only records the snapshot. `contents` is left unchanged.
    void restoreClipboard(const Snapshot &snapshot) override { restored.push_back(snapshot); }
    std::optional<QString> selectedTextFromFrontmostApp() override { return selection; }
    // By default the copy answers at once with "no change". With `copyResult` empty, the callback
    // waits in `pendingCopy` for the test.
    void copyWithKeystroke(std::function<void(CopyResult)> done) override
    {
        ++copies;
        if (copyResult)
            done(*copyResult);
        else
            pendingCopy = std::move(done);
    }
};

class FakeClock : public MonotonicClock {
public:
    // Starts well above zero, so times the flow computes before the first advance are not at zero.
    // Time moves only when a test advances it.
    std::chrono::milliseconds value{1'000'000};
    std::chrono::milliseconds now() const override { return value; }
    void advance(std::chrono::milliseconds by) { value += by; }
};
