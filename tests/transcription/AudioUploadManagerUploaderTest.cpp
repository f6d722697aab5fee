/*
 * Drives the dictation uploader adapter against the shared backend emulator. Each case builds an
 * upload environment from the fixture's balancing manager and a fixed token, sends a recording
 * made by writeCafRecording, and records every result callback and every finish callback in a
 * Calls value. The cases check three things: a translate request gives a text result, then a
 * completion result, then exactly one finish; a rejected token reaches the flow as the server's
 * error without the token in its description; and the static error mapping keeps each error's
 * kind.
 */
#include "app/dictation/adapters/AudioUploadManagerUploader.h"
#include "transcription/EmulatorHarness.h"
#include "transcription/UploadTestSupport.h"

#include <gtest/gtest.h>

namespace {

// The dictation flow's uploader port on the real upload manager, against the emulator.
class AudioUploadManagerUploaderTest : public EmulatorSuite<AudioUploadManagerUploaderTest> {
public:
    static QJsonObject scenario() { return QJsonObject{{QStringLiteral("stream_delay"), 0.01}}; }

protected:
    // Each case starts with the emulator's current servers as the balancer list.
    void SetUp() override { m_balancing.setBalancersFromBackend(emulator()->balancerElements()); }

    UploadEnvironment environment(const QString &token)
    {
        UploadEnvironment environment;
        environment.balancing = &m_balancing;
        // The token is captured by value, so the function stays valid after this local environment
        // is copied out.
        environment.token = [token] { return std::optional<QString>(token); };
        environment.measureLatency = false;
        return environment;
    }

    struct Calls {
        QList<std::optional<QVariantMap>> results;
        QList<std::optional<DictationError>> errors;
        int finished = 0;
    };

    // Both callbacks hold calls by reference, so the Calls must outlive the upload; each test
    // keeps it on its stack until qWaitFor returns.
    TranscriptionUploader::Callbacks callbacks(Calls &calls)
    {
        return {[&calls](const std::optional<QVariantMap> &result, std::optional<qint64>,
                         const std::optional<DictationError> &error) {
                    // Result and error are appended together, so index i in both lists belongs to
                    // the same callback call.
                    calls.results.append(result);
                    calls.errors.append(error);
                },
                [&calls] { ++calls.finished; }};
    }

    QTemporaryDir m_dir;
    // Declared before m_balancing, which is built from it; members are initialized in declaration
    // order, so swapping these lines would hand over an unbuilt object.
    UserDefaults m_defaults{QStringLiteral("OrdellaTest"), QStringLiteral("Uploader")};
    BalancingManager m_balancing{m_defaults};
};

TEST_F(AudioUploadManagerUploaderTest, OneResultPerEventThenFinishedOnce)
{
    AudioUploadManagerUploaderFactory factory(environment(emulator()->token()));
    std::unique_ptr<TranscriptionUploader> uploader = factory.makeUploader();
    TranscriptionUploadRequest request;
    request.filePath = writeCafRecording(m_dir);
    request.requestId = QUuid::createUuid();
    request.languages = uploader->inputLanguageCodes(QStringLiteral("en"));
    request.ai = DictationAIRequest{QStringLiteral("translate"), QStringLiteral("German"), QStringLiteral("spoken"),
                                    QStringLiteral("en"), QStringLiteral("en")};
    Calls calls;
    uploader->uploadRecording(request, callbacks(calls));
    // Up to 30 s for the finish callback; every result must have arrived before it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls.finished > 0; }, 30000));
    ASSERT_EQ(calls.results.size(), 2);
    EXPECT_TRUE(calls.results[0] && calls.results[0]->contains(QStringLiteral("text")));
    EXPECT_TRUE(calls.results[1] && calls.results[1]->contains(QStringLiteral("completion")));
    // Neither of the two result callbacks carried an error.
    EXPECT_FALSE(calls.errors[0] || calls.errors[1]);
    EXPECT_EQ(calls.finished, 1);
}

TEST_F(AudioUploadManagerUploaderTest, ARefusedTokenReachesTheFlowAsTheServersError)
{
    AudioUploadManagerUploader uploader(environment(QStringLiteral("wrong-token")));
    TranscriptionUploadRequest request;
    request.filePath = writeCafRecording(m_dir);
    request.requestId = QUuid::createUuid();
    Calls calls;
    uploader.uploadRecording(request, callbacks(calls));
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls.finished > 0; }, 30000));
    ASSERT_EQ(calls.errors.size(), 1);
    ASSERT_TRUE(calls.errors[0]);
    const auto *source = std::get_if<ODLStringError>(&calls.errors[0]->source);
    ASSERT_TRUE(source);
    EXPECT_EQ(source->error, QStringLiteral("Unauthorized"));
    // The refused token must not appear in the error's debug text.
    EXPECT_FALSE(calls.errors[0]->debugDescription.contains(QStringLiteral("wrong-token")));
}

TEST(AudioUploadManagerUploaderErrorTest, ErrorsKeepTheirKind)
{
    const DictationError localized =
        AudioUploadManagerUploader::dictationError(UploadError::localized(ODLLocalizedError::balancerError));
    EXPECT_EQ(std::get<ODLLocalizedError>(localized.source), ODLLocalizedError::balancerError);
    const DictationError transport = AudioUploadManagerUploader::dictationError(
        UploadError::other(QStringLiteral("NSURLErrorDomain"), -1004, QStringLiteral("offline")));
    EXPECT_EQ(transport.code, -1004);
    EXPECT_EQ(transport.localizedDescription, QStringLiteral("offline"));
    // With the second, fourth and fifth fields left empty, the form field carries no "text" entry.
    EXPECT_FALSE(AudioUploadManagerUploader::aiFormField(
                     DictationAIRequest{QStringLiteral("p"), {}, QStringLiteral("t"), {}, {}})
                     .contains(QStringLiteral("text")));
}

} // namespace
