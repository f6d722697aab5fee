/*
 * Checks that a server which accepts a request and then dies produces the lost-connection error on
 * three paths: a recording upload, a file upload, and the transcription of an uploaded file. Each
 * pass builds its own LocalHttpServer, a BalancingManager with one record pointing at it, a
 * refresh function that finishes at once, and an AudioUploadManager. It arms the server to die on
 * the relevant request, waits for the path's end callback, and then checks the number of requests,
 * the error code and the user-facing text.
 */
#include "account/LocalHttpServer.h"
#include "transcription/UploadTestSupport.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// A server that takes the whole request and then dies: the attempt lost its connection (-1005), it
// was not refused (-1004), for a recording, a file upload and a file's transcription stream alike.
TEST(ServerLoss, AServerThatDiesAfterTheRequestIsALostConnection)
{
    enum class Road { recording, fileUpload, fileTranscription };
    for (const Road road : {Road::recording, Road::fileUpload, Road::fileTranscription}) {
        SCOPED_TRACE(road == Road::recording    ? "recording upload"
                     : road == Road::fileUpload ? "file upload"
                                                : "file transcription");
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        LocalHttpServer server;
        UserDefaults defaults{QStringLiteral("OrdellaTest"), QStringLiteral("ServerLoss")};
        BalancingManager balancing{defaults};
        // The only record points at the local server, so every attempt goes there and there is no
        // other server to fail over to.
        balancing.setBalancersFromBackend(QJsonArray{QJsonObject{{QStringLiteral("uuid"), "dying"},
                                                                 {QStringLiteral("name"), "dying"},
                                                                 {QStringLiteral("url"), server.url().toString()}}});
        // The refresh completes at once with no value, so nothing waits on a backend fetch.
        balancing.setRefreshFunction([](const QString &, bool, BalancingManager::RefreshDone done) {
            if (done)
                done(std::nullopt);
        });
        UploadEnvironment environment;
        environment.balancing = &balancing;
        environment.measureLatency = false;
        AudioUploadManager manager(environment);
        const QString path = writeCafRecording(dir);
        const QString hash = QStringLiteral("0123abcd");

        std::optional<UploadError> error;
        bool ended = false;
        // Shared by uploadFile and transcribeFile: it keeps the last error and marks the end.
        const auto fileDone = [&](const std::optional<QString> &, std::optional<qint64>,
                                  const std::optional<UploadError> &e) {
            error = e;
            ended = true;
        };
        if (road == Road::fileTranscription) {
            // The upload is answered; the server dies on the transcription request that follows.
            server.enqueue({200, R"({"uuid": "file-1"})"});
            // The queued 200 reply supplies the uuid "file-1" that transcribeFile uses next; the
            // upload must succeed before the server is armed to die.
            manager.uploadFile(path, QStringLiteral("f.caf"), hash, false, fileDone);
            ASSERT_TRUE(QTest::qWaitFor([&] { return ended; }, 30000));
            ASSERT_FALSE(error) << error->debugDescription.toStdString();
            // Reset so the later wait covers the transcription's end, not the upload's.
            ended = false;
            server.dieOnNextRequest();
            manager.transcribeFile(
                QStringLiteral("file-1"), hash, false, [](const QString &) {}, fileDone);
        } else if (road == Road::fileUpload) {
            server.dieOnNextRequest();
            manager.uploadFile(path, QStringLiteral("f.caf"), hash, false, fileDone);
        } else {
            server.dieOnNextRequest();
            RecordingUpload upload;
            upload.filePath = path;
            upload.requestId = QUuid::createUuid();
            // A recording reports its error through the result callback and its end through the
            // separate finish callback, so error is already set when ended becomes true.
            manager.uploadRecording(upload, RecordingCallbacks{
                                                [&](const std::optional<QVariantMap> &, std::optional<qint64>,
                                                    const std::optional<UploadError> &e) { error = e; },
                                                [&] { ended = true; },
                                            });
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return ended; }, 30000));
        // The transcription path counts the answered upload plus the request the server died on;
        // the other paths must show a single request, so no retry happened.
        EXPECT_EQ(server.requests().size(), road == Road::fileTranscription ? 2 : 1);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code, -1005) << error->debugDescription.toStdString();
        EXPECT_EQ(error->localizedDescription, QStringLiteral("The connection to the transcription server was lost."));
    }
}

} // namespace
