/*
 * Drives AudioUploadManager's recording upload end to end against one emulator with three
 * transcription servers, ts-1 to ts-3, shared by the whole suite. Each case starts with a
 * BalancingManager reloaded from the emulator's balancer list and a refresh function that only
 * counts calls. It then builds a fresh manager whose callbacks land in a RecordingOutcome. The
 * cases check what the caller receives (results, errors, exactly one finish) and what the
 * emulator's transcribe journal recorded: which server, query names, form fields and the ai JSON.
 * They also check which balancer records stay online. Streamed and single JSON replies, failover
 * faults, lists replaced mid-request, bad tokens, cancels, missing files and callbacks that tear
 * the manager down are all covered.
 */
#include "transcription/EmulatorHarness.h"
#include "transcription/UploadTestSupport.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace {

// The streamed text is what the success case expects back, and the three server names are the ones
// faults target and failover cases expect, in list order.
QJsonObject recordingScenario()
{
    return QJsonObject{
        {QStringLiteral("transcript_text"), QStringLiteral("hello from the emulator")},
        {QStringLiteral("stream_delay"), 0.01},
        {QStringLiteral("transcription_servers"),
         QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("ts-1")}},
                    QJsonObject{{QStringLiteral("name"), QStringLiteral("ts-2")}},
                    QJsonObject{{QStringLiteral("name"), QStringLiteral("ts-3")}}}},
    };
}

// One emulator for the suite (three servers); every case clears the faults and the server marks.
class RecordingUploadTest : public EmulatorSuite<RecordingUploadTest> {
public:
    static QJsonObject scenario() { return recordingScenario(); }

protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The emulator outlives each case, so faults and reply settings from the previous case
        // would leak without this reset; reply mode goes back to "stream".
        emulator()->clearFaults();
        emulator()->configure(QJsonObject{{QStringLiteral("reply"), QStringLiteral("stream")},
                                          {QStringLiteral("servers"), QJsonObject{}}});
        // Reloading the records puts every server back online after a previous case marked one
        // offline.
        m_balancing.setBalancersFromBackend(emulator()->balancerElements());
        m_refreshes = 0;
        // The refresh never fetches anything: it counts the call and reports done at once with no
        // value, so the manager never waits, and m_refreshes lets a case assert how many refreshes
        // happened.
        m_balancing.setRefreshFunction([this](const QString &, bool, BalancingManager::RefreshDone done) {
            ++m_refreshes;
            if (done)
                done(std::nullopt);
        });
        // Journal lines from earlier cases stay in the shared emulator, so counts taken later
        // subtract this starting size.
        m_journalStart = emulator()->journal(QStringLiteral("transcribe")).size();
    }

    // The default time-out is 120000 ms; failover cases pass a much shorter one so a hanging
    // server ends its attempt within the test's wait.
    UploadEnvironment environment(int timeoutMs = 120'000)
    {
        UploadEnvironment environment;
        environment.balancing = &m_balancing;
        // The token is read from the emulator on each call, so requests authenticate unless a case
        // replaces this function.
        environment.token = [] { return std::optional<QString>(emulator()->token()); };
        environment.recordingTimeoutMs = timeoutMs;
        environment.measureLatency = false;
        return environment;
    }

    // Each upload gets a new request id; with ai set, the form field carries a "text" member the
    // servers must never receive.
    RecordingUpload upload(const QString &path, bool ai = false)
    {
        RecordingUpload upload;
        upload.filePath = path;
        upload.requestId = QUuid::createUuid();
        upload.languages = QStringLiteral("en,de");
        if (ai)
            upload.aiFormField = QJsonObject{{QStringLiteral("prompt_id"), QStringLiteral("fix_grammar")},
                                             {QStringLiteral("prompt_param"), QString()},
                                             {QStringLiteral("text"), QStringLiteral("must not be sent")},
                                             {QStringLiteral("text_lang"), QStringLiteral("en")},
                                             {QStringLiteral("app_lang"), QStringLiteral("en")}};
        return upload;
    }

    // One recording through a fresh manager, until the request is over.
    RecordingOutcome uploadOnce()
    {
        // The manager lives only for this call; waitFinished blocks until the finish callback
        // fires.
        AudioUploadManager manager(environment());
        RecordingOutcome outcome;
        manager.uploadRecording(upload(writeCafRecording(m_dir)), outcome.callbacks());
        EXPECT_TRUE(outcome.waitFinished());
        return outcome;
    }

    QList<QJsonObject> transcribeLines() const
    {
        QList<QJsonObject> lines = emulator()->journal(QStringLiteral("transcribe"));
        // m_transcribeStart stays 0 unless a test sets it, in which case every journal line
        // counts; the min guards against a journal shorter than the start index.
        return lines.mid(std::min<qsizetype>(lines.size(), m_transcribeStart));
    }

    QTemporaryDir m_dir;
    // Members are built in declaration order, so m_defaults exists before m_balancing is
    // constructed from it.
    UserDefaults m_defaults{QStringLiteral("OrdellaTest"), QStringLiteral("RecordingUpload")};
    BalancingManager m_balancing{m_defaults};
    int m_refreshes = 0;
    qsizetype m_journalStart = 0;
    qsizetype m_transcribeStart = 0;
};

TEST_F(RecordingUploadTest, StreamedTextArrivesAndTheRequestIsWhatTheServersExpect)
{
    // Taken before the upload so transcribeLines() returns only this request's line.
    m_transcribeStart = emulator()->journal(QStringLiteral("transcribe")).size();
    const RecordingOutcome outcome = uploadOnce();
    ASSERT_EQ(outcome.finished, 1);
    ASSERT_EQ(outcome.results.size(), 1);
    EXPECT_EQ(outcome.results[0].value(QStringLiteral("text")).toString(), QStringLiteral("hello from the emulator"));
    EXPECT_TRUE(outcome.errors.isEmpty());
    EXPECT_EQ(outcome.finished, 1);

    // The journal line may be written after the reply reached the client, so the test waits up to
    // 5 seconds for it.
    EXPECT_TRUE(QTest::qWaitFor([this] { return !transcribeLines().isEmpty(); }, 5000));
    const QList<QJsonObject> lines = transcribeLines();
    ASSERT_EQ(lines.size(), 1);
    const QJsonObject &line = lines[0];
    EXPECT_EQ(line.value(QStringLiteral("verdict")).toString(), QStringLiteral("ok"))
        << QJsonDocument(line).toJson().constData();
    EXPECT_EQ(line.value(QStringLiteral("server")).toString(), QStringLiteral("ts-1"));
    EXPECT_EQ(line.value(QStringLiteral("auth")).toString(), QStringLiteral("valid"));
    QStringList names;
    // Each query entry is a [name, value] pair; only the names and their order are compared here.
    for (const QJsonValue &item : line.value(QStringLiteral("query")).toArray())
        names.append(item.toArray().at(0).toString());
    EXPECT_EQ(names, (QStringList{QStringLiteral("app"), QStringLiteral("languages"), QStringLiteral("os"),
                                  QStringLiteral("diarization")}));
    const QJsonArray fields = line.value(QStringLiteral("fields")).toArray();
    // Without an ai field the request carries the file part alone.
    ASSERT_EQ(fields.size(), 1);
    EXPECT_EQ(fields[0].toObject().value(QStringLiteral("filename")).toString(),
              QStringLiteral("rec_20261214-101500-123.caf"));
    EXPECT_EQ(fields[0].toObject().value(QStringLiteral("content_type")).toString(),
              QStringLiteral("application/octet-stream"));
    EXPECT_EQ(line.value(QStringLiteral("notes")).toObject().value(QStringLiteral("audio_format")).toString(),
              QStringLiteral("caf"));
}

TEST_F(RecordingUploadTest, AnAIRequestGetsTheTextThenTheCompletionAndNeverSendsTheText)
{
    m_transcribeStart = emulator()->journal(QStringLiteral("transcribe")).size();
    // The same ai request runs under both reply modes: a stream delivers the text and then the
    // completion as two results, a single JSON reply delivers one result holding the completion.
    for (const QString &reply : {QStringLiteral("stream"), QStringLiteral("json")}) {
        SCOPED_TRACE(reply.toStdString());
        emulator()->configure(QJsonObject{{QStringLiteral("reply"), reply}});
        AudioUploadManager manager(environment());
        RecordingOutcome outcome;
        RecordingUpload request = upload(writeCafRecording(m_dir), true);
        request.languages = QString(); // an explicit empty language code is sent as an empty value
        manager.uploadRecording(request, outcome.callbacks());
        ASSERT_TRUE(outcome.waitFinished());
        ASSERT_TRUE(outcome.errors.isEmpty());
        if (reply == QStringLiteral("stream")) {
            ASSERT_EQ(outcome.results.size(), 2);
            EXPECT_TRUE(outcome.results[0].contains(QStringLiteral("text")));
            EXPECT_TRUE(outcome.results[1].contains(QStringLiteral("completion")));
        } else {
            ASSERT_EQ(outcome.results.size(), 1);
            EXPECT_TRUE(outcome.results[0].contains(QStringLiteral("completion")));
        }
    }
    // One journal line per reply mode, so at least two.
    EXPECT_TRUE(QTest::qWaitFor([this] { return transcribeLines().size() >= 2; }, 5000));
    for (const QJsonObject &line : transcribeLines()) {
        EXPECT_EQ(line.value(QStringLiteral("verdict")).toString(), QStringLiteral("ok"))
            << QJsonDocument(line).toJson().constData();
        // The emulator journals the parsed ai part: prompt_id must pass through while "text" is
        // dropped before sending.
        const QJsonObject ai = line.value(QStringLiteral("json")).toObject().value(QStringLiteral("ai")).toObject();
        EXPECT_EQ(ai.value(QStringLiteral("prompt_id")).toString(), QStringLiteral("fix_grammar"));
        EXPECT_FALSE(ai.contains(QStringLiteral("text")));
        // The second query pair is languages, and its value must be an empty string, not absent
        // and not null.
        const QJsonArray languages = line.value(QStringLiteral("query")).toArray().at(1).toArray();
        EXPECT_EQ(languages.at(0).toString(), QStringLiteral("languages"));
        EXPECT_TRUE(languages.at(1).isString());
        EXPECT_EQ(languages.at(1).toString(), QString());
    }
}

// The first server fails in each of the ways a server can; the text comes from the next one, once.
TEST_F(RecordingUploadTest, AFailingFirstServerFailsOverToTheNext)
{
    // fault is either a plain fault string or an object with a kind and a body style; reply sets
    // the emulator's reply mode for that case.
    struct Case {
        const char *name;
        QJsonValue fault;
        const char *reply;
    };
    const Case cases[] = {
        {"offline", QStringLiteral("offline"), "stream"},
        {"hang past the time-out", QStringLiteral("hang:20"), "stream"},
        {"status 500", QStringLiteral("http500"), "stream"},
        {"status 500 as HTML",
         QJsonObject{{QStringLiteral("kind"), QStringLiteral("http500")},
                     {QStringLiteral("body"), QStringLiteral("html")}},
         "json"},
        {"malformed single JSON", QStringLiteral("malformed"), "json"},
        {"stream dropped mid-way", QStringLiteral("drop"), "stream"},
        {"single reply dropped", QStringLiteral("drop"), "json"},
        {"server error identifier", QStringLiteral("error:Overloaded"), "stream"},
        {"no capacity", QStringLiteral("error:NoOnlineFarms"), "json"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        emulator()->clearFaults();
        emulator()->configure(QJsonObject{{QStringLiteral("reply"), QString::fromLatin1(c.reply)}});
        emulator()->setFault(QStringLiteral("ts-1"), c.fault);
        // Reloaded per case so ts-1 starts online even after the previous case marked it offline.
        m_balancing.setBalancersFromBackend(emulator()->balancerElements());
        // The short time-out lets the hanging case fail over within the test's wait.
        AudioUploadManager manager(environment(1500));
        RecordingOutcome outcome;
        manager.uploadRecording(upload(writeCafRecording(m_dir)), outcome.callbacks());
        ASSERT_TRUE(outcome.waitFinished());
        ASSERT_EQ(outcome.results.size(), 1);
        EXPECT_EQ(outcome.results[0].value(QStringLiteral("server")).toString(), QStringLiteral("ts-2"));
        EXPECT_TRUE(outcome.errors.isEmpty());
        EXPECT_EQ(outcome.finished, 1);
        // Only NoOnlineFarms leaves ts-1 marked online, since the server merely passed the request
        // on; every other fault marks it offline.
        const bool keptOnline = QString::fromLatin1(c.name) == QStringLiteral("no capacity");
        EXPECT_EQ(m_balancing.balancers()[0]->isOnline, keptOnline);
    }
}

TEST_F(RecordingUploadTest, WhenEveryServerFailsTheCallerGetsExactlyOneError)
{
    // Every server gets the same fault, so no failover can succeed.
    for (const EmulatorHarness::Server &server : emulator()->servers())
        emulator()->setFault(server.name, QStringLiteral("http500:502"));
    const RecordingOutcome outcome = uploadOnce();
    ASSERT_EQ(outcome.finished, 1);
    EXPECT_TRUE(outcome.results.isEmpty());
    ASSERT_EQ(outcome.errors.size(), 1);
    // The single error is the server error of the last attempt. Afterwards every record is online
    // again, the manager reports that the last transcription had an error, and exactly one refresh
    // was requested.
    EXPECT_TRUE(outcome.errors[0].isServerError(QStringLiteral("InternalServerError")))
        << outcome.errors[0].debugDescription.toStdString();
    EXPECT_EQ(outcome.finished, 1);
    for (const BackendBalancerPtr &record : m_balancing.balancers())
        EXPECT_TRUE(record->isOnline) << record->name.toStdString();
    EXPECT_TRUE(m_balancing.lastTranscriptionHadError());
    EXPECT_EQ(m_refreshes, 1);
}

// Each listed server is asked once, in list order, until one answers: servers that pass the request
// on ("NoOnlineFarms") or fail never hide a healthy one, and nothing is asked twice.
TEST_F(RecordingUploadTest, ServersThatKeepPassingTheRequestOnCannotMakeItLoop)
{
    struct Case {
        const char *name;
        // The null entries in faults leave a server healthy, and a null textFrom means the request
        // must end with errorIdentifier.
        const char *faults[3];              // ts-1, ts-2, ts-3; null: healthy
        bool replaceListWhileSecondIsAsked; // a user-information refresh with new records, all online
        const char *textFrom;               // null: the request ends with an error
        const char *errorIdentifier;
    };
    const Case cases[] = {
        {"two pass it on", {"error:NoOnlineFarms", "error:NoOnlineFarms", nullptr}, false, "ts-3", nullptr},
        {"one passes it on, one fails", {"error:NoOnlineFarms", "http500", nullptr}, false, "ts-3", nullptr},
        {"every server passes it on",
         {"error:NoOnlineFarms", "error:NoOnlineFarms", "error:NoOnlineFarms"},
         false,
         nullptr,
         "NoOnlineFarms"},
        {"the list is replaced mid-request", {"http500", "http500", nullptr}, true, "ts-3", nullptr},
        {"the list is replaced and every server fails",
         {"http500", "http500", "http500"},
         true,
         nullptr,
         "InternalServerError"},
    };
    // Taken once so a mid-request replacement loads the same records, all online again.
    const QJsonArray elements = emulator()->balancerElements();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        emulator()->clearFaults();
        for (int i = 0; i < 3; ++i) {
            if (c.faults[i])
                emulator()->setFault(QStringLiteral("ts-%1").arg(i + 1), QString::fromLatin1(c.faults[i]));
        }
        m_balancing.setBalancersFromBackend(elements);
        const qsizetype journalStart = emulator()->journal(QStringLiteral("transcribe")).size();

        AudioUploadManager manager(environment());
        int requestsSent = 0;
        // uploadTaskChanged also fires when a task ends, so only signals with a live task count as
        // sent requests. The second one triggers the list replacement, and the manager must still
        // not go back to ts-1 even though it is online again.
        QObject::connect(&manager, &AudioUploadManager::uploadTaskChanged, [&] {
            if (manager.hasUploadTask() && ++requestsSent == 2 && c.replaceListWhileSecondIsAsked)
                m_balancing.setBalancersFromBackend(elements);
        });
        RecordingOutcome outcome;
        manager.uploadRecording(upload(writeCafRecording(m_dir)), outcome.callbacks());
        ASSERT_TRUE(outcome.waitFinished());
        EXPECT_EQ(outcome.finished, 1);
        if (c.textFrom) {
            ASSERT_EQ(outcome.results.size(), 1);
            EXPECT_EQ(outcome.results[0].value(QStringLiteral("server")).toString(), QString::fromLatin1(c.textFrom));
            EXPECT_TRUE(outcome.errors.isEmpty());
        } else {
            EXPECT_TRUE(outcome.results.isEmpty());
            ASSERT_EQ(outcome.errors.size(), 1);
            EXPECT_TRUE(outcome.errors[0].isServerError(QString::fromLatin1(c.errorIdentifier)))
                << outcome.errors[0].debugDescription.toStdString();
        }
        // One request per server, in list order.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return emulator()->journal(QStringLiteral("transcribe")).size() - journalStart >= 3; }, 5000));
        // In every case ts-3 is reached, whether it answers or fails, so exactly three lines in
        // order ts-1, ts-2, ts-3 are expected.
        const QList<QJsonObject> lines = emulator()->journal(QStringLiteral("transcribe")).mid(journalStart);
        QStringList asked;
        for (const QJsonObject &line : lines)
            asked.append(line.value(QStringLiteral("server")).toString());
        EXPECT_EQ(asked, (QStringList{QStringLiteral("ts-1"), QStringLiteral("ts-2"), QStringLiteral("ts-3")}));
        // Three counted requests confirms no fourth attempt after the last server.
        EXPECT_EQ(requestsSent, 3);
    }
}

TEST_F(RecordingUploadTest, UnauthorizedIsReportedAsSuchAndKeepsTheServer)
{
    UploadEnvironment env = environment();
    // A wrong token makes the server answer Unauthorized; the error's debug text must not contain
    // the token, and the server keeps its online mark.
    env.token = [] { return std::optional<QString>(QStringLiteral("not-the-token")); };
    AudioUploadManager manager(env);
    RecordingOutcome outcome;
    manager.uploadRecording(upload(writeCafRecording(m_dir)), outcome.callbacks());
    ASSERT_TRUE(outcome.waitFinished());
    ASSERT_EQ(outcome.errors.size(), 1);
    EXPECT_TRUE(outcome.errors[0].isServerError(QStringLiteral("Unauthorized")));
    EXPECT_FALSE(outcome.errors[0].debugDescription.contains(QStringLiteral("not-the-token")));
    EXPECT_TRUE(m_balancing.balancers()[0]->isOnline);
}

TEST_F(RecordingUploadTest, ACancelEndsTheRequestQuietly)
{
    // ts-1 hangs so the task is still running when the cancel arrives; the test waits until the
    // manager reports a task.
    emulator()->setFault(QStringLiteral("ts-1"), QStringLiteral("hang:5"));
    AudioUploadManager manager(environment());
    RecordingOutcome outcome;
    manager.uploadRecording(upload(writeCafRecording(m_dir)), outcome.callbacks());
    ASSERT_TRUE(QTest::qWaitFor([&] { return manager.hasUploadTask(); }, 10000));
    // A cancel yields no result, no error and no empty result, yet the finish callback still fires
    // exactly once.
    manager.cancelUpload();
    ASSERT_TRUE(outcome.waitFinished());
    EXPECT_TRUE(outcome.results.isEmpty());
    EXPECT_TRUE(outcome.errors.isEmpty());
    EXPECT_EQ(outcome.emptyResults, 0);
    EXPECT_TRUE(m_balancing.balancers()[0]->isOnline);
    EXPECT_EQ(outcome.finished, 1);
}

TEST_F(RecordingUploadTest, AnUnreadableRecordingEndsWithAnError)
{
    AudioUploadManager manager(environment());
    RecordingOutcome outcome;
    // The file does not exist; the request ends with one error whose code is 260.
    manager.uploadRecording(upload(m_dir.filePath(QStringLiteral("missing.caf"))), outcome.callbacks());
    ASSERT_TRUE(outcome.waitFinished());
    ASSERT_EQ(outcome.errors.size(), 1);
    EXPECT_EQ(outcome.errors[0].code, 260);
}

} // namespace

namespace {

// The caller may cancel, or drop its uploader, from inside its own result callback.
TEST_F(RecordingUploadTest, TheCallerMayCancelOrDropTheManagerFromItsCallback)
{
    {
        SCOPED_TRACE("cancel after the text");
        AudioUploadManager manager(environment());
        RecordingOutcome outcome;
        // The recording callback is wrapped so each result is recorded before cancelUpload runs
        // inside the callback. An ai request would deliver a second result, so seeing only one
        // proves the cancel took effect.
        RecordingCallbacks callbacks = outcome.callbacks();
        auto record = callbacks.result;
        callbacks.result = [&](const std::optional<QVariantMap> &result, std::optional<qint64> status,
                               const std::optional<UploadError> &error) {
            record(result, status, error);
            manager.cancelUpload();
        };
        manager.uploadRecording(upload(writeCafRecording(m_dir), true), std::move(callbacks));
        ASSERT_TRUE(outcome.waitFinished());
        EXPECT_EQ(outcome.results.size(), 1);
        EXPECT_EQ(outcome.finished, 1);
    }
    {
        SCOPED_TRACE("drop the manager after the text");
        // Kept on the heap so the callback can destroy the manager from inside itself; the test
        // waits until the pointer is empty, and only one result may have arrived.
        auto manager = std::make_unique<AudioUploadManager>(environment());
        int results = 0;
        manager->uploadRecording(upload(writeCafRecording(m_dir), true),
                                 RecordingCallbacks{[&](const std::optional<QVariantMap> &, std::optional<qint64>,
                                                        const std::optional<UploadError> &) {
                                                        ++results;
                                                        manager.reset();
                                                    },
                                                    {}});
        ASSERT_TRUE(QTest::qWaitFor([&] { return !manager; }, 30000));
        EXPECT_EQ(results, 1);
    }
}

} // namespace

namespace {

// A stream line that is not JSON ends the request with the parse error; no other server is asked.
TEST_F(RecordingUploadTest, ANonJsonStreamLineEndsTheRequestWithoutFailover)
{
    // With the reply mode left at "stream" by SetUp, this fault makes ts-1 send a line that is not
    // JSON. The request ends with error code 3840 after one journal line, with no failover and
    // ts-1 still online.
    emulator()->setFault(QStringLiteral("ts-1"), QStringLiteral("malformed"));
    const RecordingOutcome outcome = uploadOnce();
    ASSERT_EQ(outcome.finished, 1);
    EXPECT_TRUE(outcome.results.isEmpty());
    ASSERT_EQ(outcome.errors.size(), 1);
    EXPECT_EQ(outcome.errors[0].code, 3840);
    EXPECT_EQ(emulator()->journal(QStringLiteral("transcribe")).size() - m_journalStart, 1);
    EXPECT_TRUE(m_balancing.balancers()[0]->isOnline);
}

} // namespace
