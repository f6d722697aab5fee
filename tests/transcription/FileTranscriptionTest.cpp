/*
 * Tests file upload and file transcription through AudioUploadManager against the emulator, which
 * starts with three progress steps and a fixed transcript. FileOutcome gathers what one completion
 * callback delivered, along with the progress lines and a count of completion calls. upload() and
 * transcribe() each start one request and process events until that callback arrives. SetUp clears
 * faults left by an earlier case and loads the emulator's servers into the balancer list. The
 * cases follow a full upload and transcription, the error each failure yields, and the static
 * rules for which addresses may carry a token and which file ids are plain.
 */
#include "transcription/EmulatorHarness.h"
#include "transcription/UploadTestSupport.h"

#include <QCryptographicHash>
#include <QJsonArray>

#include <gtest/gtest.h>

namespace {

// calls counts completion callbacks, so a test can check that exactly one came.
struct FileOutcome {
    std::optional<QString> uuid;
    std::optional<QString> text;
    std::optional<qint64> status;
    std::optional<UploadError> error;
    QStringList progress;
    int calls = 0;
};

class FileTranscriptionTest : public EmulatorSuite<FileTranscriptionTest> {
public:
    static QJsonObject scenario()
    {
        return QJsonObject{
            {QStringLiteral("stream_delay"), 0.01},
            {QStringLiteral("progress_steps"), 3},
            {QStringLiteral("transcript_text"), QStringLiteral("file text from the emulator")},
        };
    }

protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        emulator()->clearFaults();
        m_balancing.setBalancersFromBackend(emulator()->balancerElements());
    }

    UploadEnvironment environment(QString token = {})
    {
        UploadEnvironment environment;
        environment.balancing = &m_balancing;
        // An empty token means the emulator's own token, read when the request asks for it;
        // emulator() is static, so the lambda needs no capture.
        environment.token = [token] { return std::optional<QString>(token.isEmpty() ? emulator()->token() : token); };
        environment.measureLatency = false;
        return environment;
    }

    FileOutcome upload(AudioUploadManager &manager, const QString &path, const QString &name, const QString &hash)
    {
        FileOutcome outcome;
        manager.uploadFile(path, name, hash, false,
                           [&outcome](const std::optional<QString> &uuid, std::optional<qint64> status,
                                      const std::optional<UploadError> &error) {
                               ++outcome.calls;
                               outcome.uuid = uuid;
                               outcome.status = status;
                               outcome.error = error;
                           });
        // Waits up to 60 s; outcome is a local captured by reference, so the callback must not
        // come after this returns.
        EXPECT_TRUE(QTest::qWaitFor([&] { return outcome.calls > 0; }, 60000));
        return outcome;
    }

    FileOutcome transcribe(AudioUploadManager &manager, const QString &uuid, const QString &hash)
    {
        FileOutcome outcome;
        manager.transcribeFile(
            uuid, hash, false, [&outcome](const QString &text) { outcome.progress.append(text); },
            [&outcome](const std::optional<QString> &text, std::optional<qint64> status,
                       const std::optional<UploadError> &error) {
                ++outcome.calls;
                outcome.text = text;
                outcome.status = status;
                outcome.error = error;
            });
        EXPECT_TRUE(QTest::qWaitFor([&] { return outcome.calls > 0; }, 60000));
        return outcome;
    }

    QTemporaryDir m_dir;
    UserDefaults m_defaults{QStringLiteral("OrdellaTest"), QStringLiteral("FileTranscription")};
    BalancingManager m_balancing{m_defaults};
};

TEST_F(FileTranscriptionTest, AFileUploadsThenShowsItsProgressLinesThenTheFinalText)
{
    const QString path = writeCafRecording(m_dir, QStringLiteral("meeting.caf"), 100'000);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The SHA-256 hex of the file's bytes, handed to both the upload and the transcription.
    const QString hash =
        QString::fromLatin1(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex());
    AudioUploadManager manager(environment());
    // A name a path cannot carry as it is: it travels as one percent-encoded segment.
    const QString name = QStringLiteral("my meeting?#%.caf");
    const FileOutcome uploaded = upload(manager, path, name, hash);
    ASSERT_TRUE(uploaded.uuid) << (uploaded.error ? uploaded.error->debugDescription.toStdString() : "");
    EXPECT_EQ(uploaded.status, 200);
    EXPECT_EQ(uploaded.calls, 1);
    // Once the upload completes, the manager holds no upload task and its progress is back to 0.
    EXPECT_FALSE(manager.hasUploadTask());
    EXPECT_EQ(manager.uploadProgress(), 0.0);

    const FileOutcome transcribed = transcribe(manager, *uploaded.uuid, hash);
    // Three progress lines, matching progress_steps in the scenario.
    EXPECT_EQ(transcribed.progress.size(), 3);
    EXPECT_EQ(transcribed.text, QStringLiteral("file text from the emulator"));
    EXPECT_EQ(transcribed.status, 200);
    EXPECT_FALSE(transcribed.error);
    EXPECT_EQ(transcribed.calls, 1);

    const QList<QJsonObject> uploads = emulator()->journal(QStringLiteral("file_upload"));
    ASSERT_FALSE(uploads.isEmpty());
    const QJsonObject &line = uploads.last();
    EXPECT_EQ(line.value(QStringLiteral("verdict")).toString(), QStringLiteral("ok"))
        << QJsonDocument(line).toJson().constData();
    EXPECT_TRUE(line.value(QStringLiteral("path")).toString().endsWith(QStringLiteral("/my%20meeting%3F%23%25.caf")))
        << line.value(QStringLiteral("path")).toString().toStdString();
    // The body the server got is as long as the file, so the file went whole.
    EXPECT_EQ(line.value(QStringLiteral("body_size")).toInt(), file.size());
    const QList<QJsonObject> transcriptions = emulator()->journal(QStringLiteral("file_transcribe"));
    ASSERT_FALSE(transcriptions.isEmpty());
    EXPECT_EQ(transcriptions.last().value(QStringLiteral("verdict")).toString(), QStringLiteral("ok"));
}

TEST_F(FileTranscriptionTest, FailuresSayWhatHappened)
{
    const QString path = writeCafRecording(m_dir, QStringLiteral("a.caf"));
    // An upload answered with any status but 200 means no server can take the file now, whatever
    // the server wrote; the status goes along.
    const struct {
        const char *name;
        QJsonValue fault;
        const char *token;
        qint64 status;
    } refusals[] = {
        {"refused token", QJsonValue::Null, "wrong-token", 401},
        {"server error",
         QJsonObject{{QStringLiteral("kind"), "http500"},
                     {QStringLiteral("endpoints"), QJsonArray{QStringLiteral("file_upload")}}},
         "", 500},
    };
    for (const auto &c : refusals) {
        SCOPED_TRACE(c.name);
        emulator()->clearFaults();
        // Every server fails alike, whichever one the balancer picks.
        if (!c.fault.isNull())
            for (const auto &server : emulator()->servers())
                emulator()->setFault(server.name, c.fault);
        AudioUploadManager manager(environment(QString::fromLatin1(c.token)));
        const FileOutcome outcome = upload(manager, path, QStringLiteral("a.caf"), QString());
        ASSERT_TRUE(outcome.error);
        ASSERT_TRUE(std::holds_alternative<ODLLocalizedError>(outcome.error->source))
            << outcome.error->debugDescription.toStdString();
        EXPECT_EQ(std::get<ODLLocalizedError>(outcome.error->source), ODLLocalizedError::balancerError);
        EXPECT_EQ(outcome.error->localizedDescription, QStringLiteral("No balancers available. Try again later."));
        EXPECT_EQ(outcome.status, c.status)
            << QJsonDocument(emulator()->journal(QStringLiteral("file_upload")).last()).toJson().constData();
        EXPECT_FALSE(outcome.uuid);
        EXPECT_EQ(outcome.calls, 1);
        EXPECT_FALSE(manager.hasUploadTask());
    }
    emulator()->clearFaults();
    {
        SCOPED_TRACE("no upload for that file");
        AudioUploadManager manager(environment());
        // A hash with no upload behind it ends in the balancer error.
        const FileOutcome outcome = transcribe(manager, QStringLiteral("abc"), QStringLiteral("unknown-hash"));
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(std::get<ODLLocalizedError>(outcome.error->source), ODLLocalizedError::balancerError);
    }
    {
        SCOPED_TRACE("file id unknown to the server");
        AudioUploadManager manager(environment());
        const FileOutcome uploaded = upload(manager, path, QStringLiteral("a.caf"), QString());
        ASSERT_TRUE(uploaded.uuid);
        // The upload succeeds first, so the server is reached and answers 404 with FileNotFound
        // for an id it never got.
        const FileOutcome outcome = transcribe(manager, QStringLiteral("not-a-known-file"), QString());
        ASSERT_TRUE(outcome.error);
        EXPECT_TRUE(outcome.error->isServerError(QStringLiteral("FileNotFound")));
        EXPECT_EQ(outcome.status, 404);
    }
    // A server that cannot be reached is offline itself while the network is up, and the machine is
    // offline (silent) while the network's state says it is down.
    const struct {
        const char *name;
        bool networkAvailable;
        qint64 code;
    } unreachable[] = {{"server offline, network up", true, -1004}, {"network down", false, -1009}};
    // Both servers are offline; only the network-availability function differs, choosing -1004
    // when the network is up and -1009 when it is down.
    for (const auto &c : unreachable) {
        SCOPED_TRACE(c.name);
        emulator()->setFault(QStringLiteral("ts-1"), QStringLiteral("offline"));
        emulator()->setFault(QStringLiteral("ts-2"), QStringLiteral("offline"));
        UploadEnvironment unreachableEnvironment = environment();
        unreachableEnvironment.internetAvailable = [available = c.networkAvailable] { return available; };
        AudioUploadManager manager(unreachableEnvironment);
        const FileOutcome outcome = upload(manager, path, QStringLiteral("a.caf"), QString());
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(outcome.error->code, c.code);
        // The error text must not carry the loopback address.
        EXPECT_FALSE(outcome.error->debugDescription.contains(QStringLiteral("127.0.0.1")));
    }
    {
        SCOPED_TRACE("stream cut");
        emulator()->clearFaults();
        AudioUploadManager manager(environment());
        const FileOutcome uploaded = upload(manager, path, QStringLiteral("a.caf"), QString());
        ASSERT_TRUE(uploaded.uuid);
        // The drop fault goes on only after the upload succeeded, so only the transcription is
        // cut; the manager then marks the last transcription as having had an error.
        emulator()->setFault(QStringLiteral("ts-1"), QStringLiteral("drop"));
        const FileOutcome outcome = transcribe(manager, *uploaded.uuid, QString());
        ASSERT_TRUE(outcome.error);
        EXPECT_FALSE(outcome.text);
        EXPECT_TRUE(m_balancing.lastTranscriptionHadError());
    }
}

TEST(AddressRulesTest, TokensGoOnlyToSecureOrLoopbackServersAndFileIdsArePlain)
{
    const struct {
        const char *url;
        bool allowed;
    } urls[] = {
        {"https://ts.example/x", true}, {"http://127.0.0.1:8080", true},
        {"http://localhost:1", true},   {"http://[::1]:5000", true},
        {"http://ts.example", false},   {"http://10.0.0.1", false},
        {"ftp://127.0.0.1", false},     {"http://127.0.0.1.evil.example", false},
    };
    for (const auto &c : urls)
        EXPECT_EQ(AudioUploadManager::mayCarryToken(QUrl(QString::fromLatin1(c.url))), c.allowed) << c.url;
    const struct {
        const char *id;
        bool plain;
    } ids[] = {{"3f2a-11", true}, {"ABC", true},  {"", false},   {"../x", false},
               {"a/b", false},    {"a?b", false}, {"a b", false}};
    // Letters, digits and hyphens pass; empty text, slashes, "..", ? and spaces fail.
    for (const auto &c : ids)
        EXPECT_EQ(AudioUploadManager::isPlainIdentifier(QString::fromLatin1(c.id)), c.plain) << c.id;
}

} // namespace
