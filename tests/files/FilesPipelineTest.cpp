/*
 * Tests FilesMenuViewModel's file pipeline end to end without a window. A path is hashed and
 * uploaded, the file id the server returns is streamed from the transcription endpoint line by
 * line, and the run ends by recording history, alerts and sounds through FilesSideEffects. Each
 * test gets a fresh AudioUploadManager and model from makeModel, may set a fault on server "ts-1",
 * and starts a run with setFilePath or processFileFromPath. It then checks the model's state, the
 * recorded side effects and the emulator's request journal. The cases cover success, failures,
 * cancelling in each upload stage, a newer run superseding an older one, and running offline.
 */
#include "account/LocalHttpServer.h"
#include "files/FilesTestSupport.h"
#include "transcription/EmulatorHarness.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace {

// This is also the scenario's transcript_text, so a finished run's pane must equal it exactly.
constexpr auto kTranscript = "the file's own words";

// One transcription server, so run-time faults hit the server the client uses.
class FilesPipelineTest : public EmulatorSuite<FilesPipelineTest> {
public:
    static QJsonObject scenario()
    {
        return QJsonObject{
            {QStringLiteral("stream_delay"), 0.05},
            {QStringLiteral("progress_steps"), 3},
            {QStringLiteral("transcript_text"), QString::fromUtf8(kTranscript)},
            {QStringLiteral("transcription_servers"), QJsonArray{QJsonObject{{QStringLiteral("name"), "ts-1"}}}},
        };
    }

protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        emulator()->clearFaults();
        // The delay is set back at the start of each test, because some tests raise it through
        // configure.
        emulator()->configure({{QStringLiteral("stream_delay"), 0.05}});
        m_balancing.setBalancersFromBackend(emulator()->balancerElements());
        makeModel(emulator()->token());
    }

    // The model is destroyed before its manager is replaced, because the model is built on a
    // reference to *m_manager. Replacing the manager first would leave the old model pointing at a
    // freed manager.
    void makeModel(const QString &token)
    {
        m_model.reset();
        UploadEnvironment environment;
        environment.balancing = &m_balancing;
        // The token is fixed for the model's lifetime, which lets a case build a model with a
        // wrong token.
        environment.token = [token] { return std::optional<QString>(token); };
        environment.measureLatency = false;
        m_manager = std::make_unique<AudioUploadManager>(environment);
        m_model = std::make_unique<FilesMenuViewModel>(*m_manager, m_effects.environment());
    }

    // After the "OggS" header, each body byte is the low byte of i * 7919, so the body varies from
    // byte to byte. The default size is 64 KiB.
    QString audioFile(const QString &name, qsizetype size = 64 * 1024)
    {
        QByteArray bytes("OggS", 4);
        for (qsizetype i = 0; i < size; ++i)
            bytes.append(static_cast<char>((i * 7919) & 0xff));
        return writeFile(m_dir.filePath(name), bytes);
    }

    // Waits until the run has written its history entry and the window is idle again.
    bool waitForEntries(int count, int timeoutMs = 30000)
    {
        // Both conditions are required, because the history entry can be written before the model
        // reports it is idle.
        const bool done =
            QTest::qWaitFor([&] { return m_effects.history.size() >= count && !m_model->isProcessing(); }, timeoutMs);
        // Flushes signals queued during the wait before the caller makes its checks.
        QCoreApplication::processEvents();
        return done;
    }

    QTemporaryDir m_dir;
    UserDefaults m_defaults{QStringLiteral("OrdellaTest"), QStringLiteral("FilesPipeline")};
    BalancingManager m_balancing{m_defaults};
    FilesSideEffects m_effects;
    // Declared before m_model, so the model is destroyed before the manager it refers to.
    std::unique_ptr<AudioUploadManager> m_manager;
    std::unique_ptr<FilesMenuViewModel> m_model;
};

TEST_F(FilesPipelineTest, APastedPathIsUploadedTranscribedLineByLineAndRecorded)
{
    // A name that a URL path cannot carry as it is.
    const QString path = audioFile(QStringLiteral("a?b#c%.ogg"));
    // Collects the editor pane's full text at every change, so the sequence of intermediate texts
    // can be checked.
    QStringList paneTexts;
    QObject::connect(m_model.get(), &FilesMenuViewModel::textChanged, [&](TranscriptReceiver receiver) {
        if (receiver == TranscriptReceiver::editor)
            paneTexts.append(m_model->text(receiver));
    });
    // Counts stateChanged emissions during which an upload task exists. Any value above zero shows
    // the upload row appeared at least once.
    int uploadRowSeen = 0;
    QObject::connect(m_model.get(), &FilesMenuViewModel::stateChanged,
                     [&] { uploadRowSeen += m_model->hasUploadTask(); });
    QSignalSpy processing(m_model.get(), &FilesMenuViewModel::processingChanged);

    // The journal keeps growing across tests, so only the entries added after these counts belong
    // to this run.
    const qsizetype uploadsBefore = emulator()->journal(QStringLiteral("file_upload")).size();
    const qsizetype streamsBefore = emulator()->journal(QStringLiteral("file_transcribe")).size();
    m_model->setFilePath(path);
    ASSERT_TRUE(waitForEntries(1));

    EXPECT_EQ(m_model->errorMessage(), QString());
    EXPECT_EQ(m_model->text(TranscriptReceiver::editor), QString::fromUtf8(kTranscript));
    // Three progress lines, each on its own line, then the final text alone.
    ASSERT_EQ(paneTexts.size(), 4) << paneTexts.join(QStringLiteral(" | ")).toStdString();
    // For i = 0 to 2, text i has i + 1 lines, and its last line is a progress line. Each text
    // extends the one before, except that text 3 is the final transcript, which replaces the
    // progress lines instead of extending them.
    for (int i = 0; i < 3; ++i) {
        const QStringList lines = paneTexts[i].split(QLatin1Char('\n'));
        EXPECT_EQ(lines.size(), i + 1);
        EXPECT_TRUE(lines.last().startsWith(QStringLiteral("Transcribing: "))) << lines.last().toStdString();
        EXPECT_TRUE(paneTexts[i + 1].startsWith(paneTexts[i]) || i == 2);
    }
    EXPECT_EQ(paneTexts[3], QString::fromUtf8(kTranscript));
    EXPECT_GT(uploadRowSeen, 0);
    ASSERT_EQ(m_effects.history.size(), 1);
    EXPECT_EQ(m_effects.history[0].level, HistoryManagerLogLevel::success);
    EXPECT_EQ(m_effects.history[0].message, QString::fromUtf8(kTranscript));
    EXPECT_EQ(m_effects.history[0].filePath, path);
    // The history entry carries the same request id that the model reports as the last one it
    // started.
    EXPECT_EQ(std::optional<QUuid>(m_effects.history[0].requestId), m_model->lastLocallyInitiatedRequestID());
    EXPECT_EQ(m_effects.initiated.size(), 1);
    // A successful run plays no sound. Failures play "Basso".
    EXPECT_TRUE(m_effects.sounds.isEmpty());
    // Busy from the upload to the last line, then idle: one change each way.
    ASSERT_EQ(processing.size(), 2);
    EXPECT_TRUE(processing[0][0].toBool());
    EXPECT_FALSE(processing[1][0].toBool());

    const QList<QJsonObject> uploads = emulator()->journal(QStringLiteral("file_upload"));
    ASSERT_EQ(uploads.size(), uploadsBefore + 1);
    const QJsonObject upload = uploads.last();
    EXPECT_EQ(upload.value(QStringLiteral("verdict")).toString(), QStringLiteral("ok"))
        << QJsonDocument(upload).toJson().constData();
    // '?', '#' and '%' in the file name are sent percent-encoded as %3F, %23 and %25.
    EXPECT_TRUE(
        upload.value(QStringLiteral("path")).toString().endsWith(QStringLiteral("/transcribe/file/a%3Fb%23c%25.ogg")))
        << upload.value(QStringLiteral("path")).toString().toStdString();
    QStringList names;
    QMap<QString, QString> query;
    // The query is journaled as [name, value] pairs. names keeps their order, which the next check
    // compares exactly.
    for (const QJsonValue &item : upload.value(QStringLiteral("query")).toArray()) {
        names.append(item.toArray().at(0).toString());
        query.insert(item.toArray().at(0).toString(), item.toArray().at(1).toString());
    }
    EXPECT_EQ(names, (QStringList{"diarization", "file_hash", "device_id", "os", "app", "languages"}));
    // The file_hash query value and the multipart field's sha256 must both equal the lowercase hex
    // digest of the file's bytes.
    EXPECT_EQ(query.value(QStringLiteral("file_hash")), sha256Of(path));
    EXPECT_EQ(query.value(QStringLiteral("diarization")), QStringLiteral("false"));
    EXPECT_EQ(
        upload.value(QStringLiteral("fields")).toArray().at(0).toObject().value(QStringLiteral("sha256")).toString(),
        sha256Of(path));

    const QList<QJsonObject> streams = emulator()->journal(QStringLiteral("file_transcribe"));
    ASSERT_EQ(streams.size(), streamsBefore + 1);
    // The stream must request the file_uuid the upload returned, and reach the same port, so the
    // transcript is fetched from the server that holds the file.
    const QString fileUuid =
        upload.value(QStringLiteral("notes")).toObject().value(QStringLiteral("file_uuid")).toString();
    ASSERT_FALSE(fileUuid.isEmpty());
    const QJsonObject stream = streams.last();
    EXPECT_TRUE(
        stream.value(QStringLiteral("path")).toString().endsWith(QStringLiteral("/transcribe/file/") + fileUuid));
    EXPECT_EQ(stream.value(QStringLiteral("port")), upload.value(QStringLiteral("port")));
    EXPECT_EQ(stream.value(QStringLiteral("verdict")).toString(), QStringLiteral("ok"));
}

TEST_F(FilesPipelineTest, FailuresShowOneErrorRowWithTheirStatus)
{
    // status is checked only when set. message is checked only when non-empty. alerts is the
    // expected number of showError calls; a non-zero value marks a failure in the upload stage.
    struct Case {
        const char *name;
        QJsonValue fault;
        bool wrongToken;
        std::optional<qint64> status;
        const char *message; // empty: any non-empty text
        int alerts;
    };
    // Builds a fault that applies to one endpoint only, leaving the other stage working.
    const auto only = [](const char *kind, const char *endpoint) {
        return QJsonObject{{QStringLiteral("kind"), kind}, {QStringLiteral("endpoints"), QJsonArray{endpoint}}};
    };
    // The two upload-stage failures show the no-balancers message and raise one alert. The four
    // stream failures raise no alert and show their own error text.
    const Case cases[] = {
        {"upload 500", only("http500", "file_upload"), false, 500, "No balancers available. Try again later.", 1},
        {"upload refused", QJsonValue::Null, true, 401, "No balancers available. Try again later.", 1},
        {"stream refused", only("unauthorized", "file_transcribe"), false, 401, "", 0},
        {"stream malformed", only("malformed", "file_transcribe"), false, std::nullopt, "", 0},
        {"stream dropped", only("drop", "file_transcribe"), false, std::nullopt, "", 0},
        {"stream error line",
         QJsonObject{{QStringLiteral("kind"), "error"},
                     {QStringLiteral("error"), "ServerBusy"},
                     {QStringLiteral("message"), "The server is busy."},
                     {QStringLiteral("endpoints"), QJsonArray{"file_transcribe"}}},
         false, 200, "The server is busy.", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Assigning into the same object keeps the callbacks that capture this valid, while
        // clearing what earlier cases recorded.
        m_effects = {};
        // A wrong token makes the upload be refused with 401.
        makeModel(c.wrongToken ? QStringLiteral("not-the-token") : emulator()->token());
        emulator()->clearFaults();
        if (!c.fault.isNull())
            emulator()->setFault(QStringLiteral("ts-1"), c.fault);
        bool completed = false;
        m_model->processFileFromPath(audioFile(QStringLiteral("f.ogg")), TranscriptReceiver::editor,
                                     [&] { completed = true; });
        ASSERT_TRUE(waitForEntries(1));
        // The completion action runs only after the transcription stage, so after an upload
        // failure it never runs and is not waited for.
        const bool uploadFailed = c.alerts > 0;
        if (!uploadFailed) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return completed; }, 5000));
        }
        QCoreApplication::processEvents();

        EXPECT_FALSE(m_model->errorMessage().isEmpty());
        if (*c.message) {
            EXPECT_EQ(m_model->errorMessage(), QString::fromUtf8(c.message));
        }
        if (c.status) {
            EXPECT_EQ(m_model->errorStatusCode(), c.status);
        }
        ASSERT_EQ(m_effects.history.size(), 1);
        EXPECT_EQ(m_effects.history[0].level, HistoryManagerLogLevel::error);
        EXPECT_EQ(m_effects.history[0].message, m_model->errorMessage());
        EXPECT_EQ(m_effects.alertStatuses.size(), c.alerts);
        if (c.alerts) {
            EXPECT_EQ(m_effects.alertStatuses[0], c.status);
        }
        // Every failure, in either stage, plays "Basso" exactly once.
        EXPECT_EQ(m_effects.sounds, QStringList{QStringLiteral("Basso")});
        EXPECT_EQ(m_model->text(TranscriptReceiver::editor).contains(QString::fromUtf8(kTranscript)), false);
        // The completion action follows the transcription stage only.
        EXPECT_EQ(completed, !uploadFailed);
        EXPECT_FALSE(m_model->isTranscribing());
    }
    const QList<QJsonObject> uploads = emulator()->journal(QStringLiteral("file_upload"));
    ASSERT_FALSE(uploads.isEmpty());
}

TEST_F(FilesPipelineTest, AStreamThatEndsWithoutATextIsAFailure)
{
    // The emulator always ends with a text; a stub server does not.
    LocalHttpServer stub;
    // Two queued replies: an upload answer carrying a uuid, then a stream with one progress line
    // and no final text.
    stub.enqueue({200, R"({"uuid": "stub-file-1", "name": "f.ogg", "size": 4})"});
    stub.enqueue({200, "{\"progress_text\": \"Transcribing: 50%\"}\n"});
    UserDefaults defaults{QStringLiteral("OrdellaTest"), QStringLiteral("FilesStub")};
    BalancingManager balancing{defaults};
    // A single balancer pointing at the stub, so both requests go there.
    balancing.setBalancersFromBackend(QJsonArray{QJsonObject{{QStringLiteral("uuid"), "stub"},
                                                             {QStringLiteral("name"), "stub"},
                                                             {QStringLiteral("url"), stub.url().toString()}}});
    UploadEnvironment environment;
    environment.balancing = &balancing;
    environment.measureLatency = false;
    AudioUploadManager manager(environment);
    FilesMenuViewModel model(manager, m_effects.environment());
    // The model is given no token.
    model.processFileFromPath(audioFile(QStringLiteral("f.ogg")), TranscriptReceiver::editor);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_effects.history.isEmpty() && !model.isProcessing(); }, 20000));
    EXPECT_EQ(model.errorMessage(), QStringLiteral("Transcription failed."));
    ASSERT_EQ(m_effects.history.size(), 1);
    EXPECT_EQ(m_effects.history[0].level, HistoryManagerLogLevel::error);
    // Exactly two requests, the upload and the stream, so the failure is not retried.
    EXPECT_EQ(stub.requests().size(), 2);
}

TEST_F(FilesPipelineTest, CancelEndsTheStreamAndNothingIsAppendedAfter)
{
    // One second per line leaves time to cancel after the first progress line and before the
    // stream ends.
    emulator()->configure({{QStringLiteral("stream_delay"), 1.0}});
    const qsizetype streamsBefore = emulator()->journal(QStringLiteral("file_transcribe")).size();
    int completions = 0;
    m_model->processFileFromPath(audioFile(QStringLiteral("long.ogg")), TranscriptReceiver::editor,
                                 [&] { ++completions; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_model->text(TranscriptReceiver::editor).isEmpty(); }, 20000));
    ASSERT_TRUE(m_model->isTranscribing());
    const QString shown = m_model->text(TranscriptReceiver::editor);
    // isTranscribing is false as soon as cancelTranscription returns.
    m_model->cancelTranscription();
    EXPECT_FALSE(m_model->isTranscribing());

    // The stream's journal entry appears once the server finishes handling the request, here after
    // the client has gone.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return emulator()->journal(QStringLiteral("file_transcribe")).size() > streamsBefore; }, 20000));
    const QJsonObject stream = emulator()->journal(QStringLiteral("file_transcribe")).last();
    EXPECT_TRUE(stream.value(QStringLiteral("client_gone")).toBool()) << QJsonDocument(stream).toJson().constData();
    // Fewer than four lines, the three progress lines plus the final text, shows the stream was
    // cut short.
    EXPECT_LT(stream.value(QStringLiteral("reply")).toObject().value(QStringLiteral("lines")).toInt(), 4);
    // Cancelling still runs the completion action, exactly once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return completions > 0; }, 5000));
    QCoreApplication::processEvents();
    // The pane keeps what was shown at the moment of cancelling. There is no error and no history
    // entry, so a user cancel of the stream is not reported as a failure.
    EXPECT_EQ(m_model->text(TranscriptReceiver::editor), shown);
    EXPECT_EQ(m_model->errorMessage(), QString());
    EXPECT_TRUE(m_effects.history.isEmpty());
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(m_model->isProcessing());
}

// The upload row's Cancel or the path's clear button ends the run wherever its upload stage is: while
// the file is read for its digest (the row shows at once), while a server is sought, or while the
// request is out. It is reported as a cancellation, never as a time-out, and no upload follows.
TEST_F(FilesPipelineTest, CancellingTheUploadEndsTheRunAsACancellationWhereverItIs)
{
    enum class Stage { hashing, waitingForServer, sending };
    struct Case {
        const char *name;
        Stage stage;
        bool clearButton;
    };
    const Case cases[] = {
        {"Cancel while hashing", Stage::hashing, false},
        {"clear while hashing", Stage::hashing, true},
        {"Cancel while a server is sought", Stage::waitingForServer, false},
        {"clear while a server is sought", Stage::waitingForServer, true},
        {"Cancel while sending", Stage::sending, false},
        {"clear while sending", Stage::sending, true},
    };
    // Kept so that each case can restore the real balancer list after emptying it.
    const QJsonArray elements = emulator()->balancerElements();
    // A large file whose digest takes a while; sparse, so it costs no disk.
    const QString large = m_dir.filePath(QStringLiteral("large.ogg"));
    {
        QFile file(large);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("OggS");
        // After the four header bytes, the file is extended to 256 << 20 bytes (268,435,456).
        ASSERT_TRUE(file.resize(qint64(256) << 20));
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_effects = {};
        makeModel(emulator()->token());
        emulator()->clearFaults();
        m_balancing.setBalancersFromBackend(elements);
        std::function<void()> releaseRefresh;
        // The refresh is never answered here. Its callback is stored in releaseRefresh, which
        // later restores the list and calls done with no error.
        m_balancing.setRefreshFunction([&](const QString &, bool, BalancingManager::RefreshDone done) {
            releaseRefresh = [this, elements, done] {
                m_balancing.setBalancersFromBackend(elements);
                done(std::nullopt);
            };
        });
        // An empty balancer list makes the upload ask for a refresh and wait for it.
        if (c.stage == Stage::waitingForServer)
            m_balancing.setBalancers({});
        // The upload reaches the server and hangs there for ten seconds, which keeps the request
        // outstanding at the moment of the cancel.
        if (c.stage == Stage::sending)
            emulator()->setFault(QStringLiteral("ts-1"),
                                 QJsonObject{{QStringLiteral("kind"), "hang"},
                                             {QStringLiteral("seconds"), 10},
                                             {QStringLiteral("endpoints"), QJsonArray{"file_upload"}}});
        const qsizetype uploadsBefore = emulator()->journal(QStringLiteral("file_upload")).size();
        // Only the hashing case needs the large file, so that the cancel lands while its digest is
        // still being computed.
        const QString path = c.stage == Stage::hashing ? large : audioFile(QStringLiteral("f.ogg"));
        m_model->setFilePath(path);
        // Busy from the start: the upload row and its Cancel show while the file is read.
        EXPECT_TRUE(m_model->isProcessing());
        // Hashing is cancelled at once. The other stages first wait until the refresh has been
        // requested or the upload task exists.
        switch (c.stage) {
        case Stage::hashing:
            break;
        case Stage::waitingForServer:
            ASSERT_TRUE(QTest::qWaitFor([&] { return bool(releaseRefresh); }, 20000));
            break;
        case Stage::sending:
            ASSERT_TRUE(QTest::qWaitFor([&] { return m_model->hasUploadTask(); }, 20000));
            break;
        }
        if (c.clearButton)
            m_model->clearFilePath();
        else
            m_model->cancelUpload();
        ASSERT_TRUE(waitForEntries(1));

        EXPECT_EQ(m_model->errorMessage(), QStringLiteral("The upload was cancelled."));
        // A cancellation carries no HTTP status.
        EXPECT_EQ(m_model->errorStatusCode(), std::nullopt);
        ASSERT_EQ(m_effects.history.size(), 1);
        EXPECT_EQ(m_effects.history[0].level, HistoryManagerLogLevel::error);
        EXPECT_EQ(m_effects.history[0].message, m_model->errorMessage());
        // Unlike a cancelled stream, a cancelled upload raises one alert.
        EXPECT_EQ(m_effects.alertStatuses.size(), 1);
        EXPECT_EQ(m_effects.sounds, QStringList{QStringLiteral("Basso")});

        // Nothing starts afterwards: not when the digest is over, not when the server list arrives.
        if (c.stage == Stage::hashing) {
            // Waits until the global thread pool is idle, so the digest work has ended before the
            // check that no upload started.
            ASSERT_TRUE(QTest::qWaitFor([] { return QThreadPool::globalInstance()->activeThreadCount() == 0; }, 60000));
        }
        // Delivering the held server list after the cancel must not start an upload.
        if (releaseRefresh)
            releaseRefresh();
        // Two passes, so events queued by the first pass are handled too.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_FALSE(m_model->hasUploadTask());
        EXPECT_FALSE(m_model->isProcessing());
        EXPECT_EQ(m_effects.history.size(), 1);
        // The sending case is left out, because its hung upload had already reached the server and
        // is journaled.
        if (c.stage != Stage::sending) {
            EXPECT_EQ(emulator()->journal(QStringLiteral("file_upload")).size(), uploadsBefore);
        }
    }
    // Leaves neither a fault nor the capturing refresh function behind for later tests.
    emulator()->clearFaults();
    m_balancing.setRefreshFunction({});
}

// With two files in their upload stage, one Cancel ends both, whichever is sending and whichever is
// still waiting for a server: each is reported as the user's cancel (not as a time-out), and neither
// goes on to a transcript.
TEST_F(FilesPipelineTest, OneCancelEndsEveryUploadOfTheWindow)
{
    enum class Stage { waitingForServer, sending };
    struct Case {
        const char *name;
        Stage older;
        Stage newer;
    };
    const Case cases[] = {
        {"older sending, newer waiting for a server", Stage::sending, Stage::waitingForServer},
        {"older waiting for a server, newer sending", Stage::waitingForServer, Stage::sending},
        {"both sending", Stage::sending, Stage::sending},
    };
    const QJsonArray elements = emulator()->balancerElements();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_effects = {};
        makeModel(emulator()->token());
        emulator()->clearFaults();
        // The upload reaches the server and hangs there until the cancel.
        emulator()->setFault(QStringLiteral("ts-1"),
                             QJsonObject{{QStringLiteral("kind"), "hang"},
                                         {QStringLiteral("seconds"), 10},
                                         {QStringLiteral("endpoints"), QJsonArray{"file_upload"}}});
        // Every refresh request is held unanswered, so any number of uploads can be kept waiting
        // for a server.
        QList<BalancingManager::RefreshDone> heldRefreshes;
        // Clears the refresh function on every exit from the pass, including when an ASSERT
        // returns early, so the lambda capturing heldRefreshes does not outlive it.
        const auto forgetRefresh = qScopeGuard([this] { m_balancing.setRefreshFunction({}); });
        m_balancing.setRefreshFunction(
            [&](const QString &, bool, BalancingManager::RefreshDone done) { heldRefreshes.append(done); });
        QSignalSpy taskChanges(m_manager.get(), &AudioUploadManager::uploadTaskChanged);
        int sendingCount = 0;
        // Returns whether the upload reached its stage. A waiting upload must add a held refresh.
        // A sending upload must be the task, with at least sendingCount uploadTaskChanged signals;
        // with both sending, the second start waits for two.
        const auto start = [&](const QString &name, Stage stage) {
            if (stage == Stage::waitingForServer)
                m_balancing.setBalancers({});
            else
                m_balancing.setBalancersFromBackend(elements);
            const qsizetype held = heldRefreshes.size();
            m_model->processFileFromPath(audioFile(name), TranscriptReceiver::editor);
            if (stage == Stage::waitingForServer)
                return QTest::qWaitFor([&] { return heldRefreshes.size() > held; }, 20000);
            // Each upload that goes out becomes the manager's task in turn.
            ++sendingCount;
            return QTest::qWaitFor([&] { return m_model->hasUploadTask() && taskChanges.size() >= sendingCount; },
                                   20000);
        };
        ASSERT_TRUE(start(QStringLiteral("older.ogg"), c.older));
        ASSERT_TRUE(start(QStringLiteral("newer.ogg"), c.newer));

        // One cancelUpload call, with both uploads in flight.
        m_model->cancelUpload();
        // The server list that a waiting upload asked for arrives after the cancel: nothing starts.
        m_balancing.setBalancersFromBackend(elements);
        for (const BalancingManager::RefreshDone &done : std::as_const(heldRefreshes))
            done(std::nullopt);
        // Two entries, one per file, and the model idle.
        ASSERT_TRUE(waitForEntries(2));
        QCoreApplication::processEvents();

        EXPECT_EQ(m_model->errorMessage(), QStringLiteral("The upload was cancelled."));
        ASSERT_EQ(m_effects.history.size(), 2);
        QStringList files;
        for (const FilesSideEffects::Entry &entry : std::as_const(m_effects.history)) {
            EXPECT_EQ(entry.level, HistoryManagerLogLevel::error);
            EXPECT_EQ(entry.message, QStringLiteral("The upload was cancelled."));
            files.append(QFileInfo(entry.filePath).fileName());
        }
        // Sorted, so the check does not depend on the order in which the two uploads ended.
        files.sort();
        EXPECT_EQ(files, (QStringList{QStringLiteral("newer.ogg"), QStringLiteral("older.ogg")}));
        // Both alerts carry no status, as cancellations do.
        EXPECT_EQ(m_effects.alertStatuses, (QList<std::optional<qint64>>{std::nullopt, std::nullopt}));
        EXPECT_EQ(m_effects.sounds, (QStringList{QStringLiteral("Basso"), QStringLiteral("Basso")}));
        EXPECT_FALSE(m_model->hasUploadTask());
        EXPECT_FALSE(m_model->isProcessing());
        EXPECT_FALSE(m_model->isTranscribing());
        EXPECT_EQ(m_model->text(TranscriptReceiver::editor), QString());
    }
    emulator()->clearFaults();
}

TEST_F(FilesPipelineTest, ANewerRunDropsTheOlderRunsResult)
{
    // 0.4 s per line keeps the older stream running while the newer run starts.
    emulator()->configure({{QStringLiteral("stream_delay"), 0.4}});
    const qsizetype streamsBefore = emulator()->journal(QStringLiteral("file_transcribe")).size();
    int olderCompletions = 0;
    // The older run writes to the microphone pane and the newer to the editor, so each pane shows
    // which result landed.
    m_model->processFileFromPath(audioFile(QStringLiteral("older.ogg")), TranscriptReceiver::microphone,
                                 [&] { ++olderCompletions; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_model->isTranscribing(); }, 20000));
    m_model->processFileFromPath(audioFile(QStringLiteral("newer.ogg")), TranscriptReceiver::editor);

    // Both streams have reached the server, and the older run's completion has run once, before
    // the outcome is checked.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return emulator()->journal(QStringLiteral("file_transcribe")).size() == streamsBefore + 2 &&
                   olderCompletions == 1;
        },
        30000));
    ASSERT_TRUE(waitForEntries(1));
    EXPECT_EQ(m_model->text(TranscriptReceiver::editor), QString::fromUtf8(kTranscript));
    EXPECT_FALSE(m_model->text(TranscriptReceiver::microphone).contains(QString::fromUtf8(kTranscript)));
    // Only the newer run is recorded. The superseded older run leaves no entry and no error.
    ASSERT_EQ(m_effects.history.size(), 1);
    EXPECT_EQ(m_effects.history[0].filePath, m_dir.filePath(QStringLiteral("newer.ogg")));
    EXPECT_EQ(m_model->errorMessage(), QString());
    EXPECT_FALSE(m_model->isTranscribing());
}

TEST_F(FilesPipelineTest, OfflineTheRunStopsBeforeItStartsAndKeepsThePane)
{
    // The environment reports no connection, so the run ends before any request.
    m_effects.online = false;
    m_model->setText(TranscriptReceiver::editor, QStringLiteral("earlier text"));
    bool completed = false;
    m_model->processFileFromPath(audioFile(QStringLiteral("f.ogg")), TranscriptReceiver::editor,
                                 [&] { completed = true; });
    // A single pass is enough: the offline error is already set after it.
    QCoreApplication::processEvents();
    EXPECT_EQ(m_model->errorMessage(), QStringLiteral("The Internet connection appears to be offline."));
    EXPECT_EQ(m_model->text(TranscriptReceiver::editor), QStringLiteral("earlier text"));
    EXPECT_TRUE(m_effects.history.isEmpty());
    EXPECT_EQ(m_effects.sounds, QStringList{QStringLiteral("Basso")});
    EXPECT_FALSE(completed);
    // No request id is recorded, because no request was started.
    EXPECT_FALSE(m_model->lastLocallyInitiatedRequestID());
}

} // namespace
