#include "account/LocalHttpServer.h"
#include "transcription/UploadTestSupport.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// A server that takes the whole request and then dies: the attempt lost its connection (-1005), it
// was not refused (-1004), for a recording and for a file alike.
TEST(ServerLoss, AServerThatDiesAfterTheRequestIsALostConnection)
{
    for (const bool file : {false, true}) {
        SCOPED_TRACE(file ? "file upload" : "recording upload");
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        LocalHttpServer server;
        server.dieOnNextRequest();
        UserDefaults defaults{QStringLiteral("OrdellaTest"), QStringLiteral("ServerLoss")};
        BalancingManager balancing{defaults};
        balancing.setBalancersFromBackend(QJsonArray{QJsonObject{{QStringLiteral("uuid"), "dying"},
                                                                 {QStringLiteral("name"), "dying"},
                                                                 {QStringLiteral("url"), server.url().toString()}}});
        balancing.setRefreshFunction([](const QString &, bool, BalancingManager::RefreshDone done) {
            if (done)
                done(std::nullopt);
        });
        UploadEnvironment environment;
        environment.balancing = &balancing;
        environment.measureLatency = false;
        AudioUploadManager manager(environment);
        const QString path = writeCafRecording(dir);

        std::optional<UploadError> error;
        bool ended = false;
        if (file) {
            manager.uploadFile(
                path, QStringLiteral("f.caf"), QString(), false,
                [&](const std::optional<QString> &, std::optional<qint64>, const std::optional<UploadError> &e) {
                    error = e;
                    ended = true;
                });
        } else {
            RecordingUpload upload;
            upload.filePath = path;
            upload.requestId = QUuid::createUuid();
            manager.uploadRecording(upload, RecordingCallbacks{
                                                [&](const std::optional<QVariantMap> &, std::optional<qint64>,
                                                    const std::optional<UploadError> &e) { error = e; },
                                                [&] { ended = true; },
                                            });
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return ended; }, 30000));
        EXPECT_EQ(server.requests().size(), 1);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code, -1005) << error->debugDescription.toStdString();
        EXPECT_EQ(error->localizedDescription, QStringLiteral("The connection to the transcription server was lost."));
    }
}

} // namespace
