/*
 * Tests TranscriptionReply's pure functions with tables of inputs. parse turns a Reply (status,
 * MIME type, whether a body arrived, bytes) into an Outcome of results plus at most one failure or
 * final error. evaluate picks a Decision from a failure, a cancel flag and a last-server flag.
 * finalErrorOf and describe turn a failure into the caller's error and a log string. No network is
 * involved, so every case states its exact expected counts.
 */
#include "transcription/TranscriptionReply.h"

#include <gtest/gtest.h>

namespace {

using TranscriptionReply::Decision;
using TranscriptionReply::Failure;
using TranscriptionReply::Outcome;
using TranscriptionReply::Reply;

const QString kStream = QStringLiteral("text/event-stream");
const QString kJson = QStringLiteral("application/json");

// An expected end of results means neither failure nor finalError is set; failure and finalError
// each exclude the other.
enum class End { results, failure, finalError };

struct ReplyCase {
    const char *name;
    std::optional<int> status;
    QString mimeType;
    QByteArray body;
    End end;
    int results;
    // When null and a failure is expected, the failure must instead carry an error with a
    // non-empty localized description.
    const char *identifier = nullptr; // the failure's server identifier, when it has one
};

TEST(TranscriptionReplyTest, RepliesAreReadAsResultsFailuresOrFinalErrors)
{
    // Stream bodies are split into lines, and a trailing CR is dropped. A line that is not JSON,
    // including a lone CR or a "data: " prefix, gives a final error and keeps earlier results.
    // Valid JSON that is not an object is skipped. A string "error" member ends the stream as a
    // failure carrying that identifier, so later lines are not read. Single bodies must be one
    // JSON object.
    const ReplyCase cases[] = {
        {"text then completion", 200, kStream, "{\"text\":\"hi\"}\n{\"completion\":\"HI\"}\n", End::results, 2},
        {"text and completion in one object", 200, kStream, "{\"text\":\"hi\",\"completion\":\"x\"}\n", End::results,
         1},
        {"CRLF object lines", 200, kStream, "{\"text\":\"hi\"}\r\n", End::results, 1},
        {"a line of only CR", 200, kStream, "{\"text\":\"hi\"}\n\r\n", End::finalError, 1},
        {"server-sent-events prefix", 200, kStream, "data: {\"text\":\"hi\"}\n", End::finalError, 0},
        {"non-object lines are skipped", 200, kStream, "[1]\n\"x\"\n{\"text\":\"t\"}\n", End::results, 1},
        {"unknown events only", 200, kStream, "{}\n{\"other\":1}\n", End::failure, 0},
        {"empty stream", 200, kStream, "", End::failure, 0},
        {"not UTF-8", 200, kStream, "{\"text\":\"\xff\xfe\"}\n", End::finalError, 0},
        {"error event ends the stream", 200, kStream, "{\"error\":\"Overloaded\"}\n{\"text\":\"t\"}\n", End::failure, 0,
         "Overloaded"},
        {"error event after text", 200, kStream, "{\"text\":\"t\"}\n{\"error\":\"E\",\"stop\":true}\n", End::failure, 1,
         "E"},
        {"error that is not text is no failure", 200, kStream, "{\"error\":5,\"text\":\"t\"}\n", End::results, 1},
        {"stream with status 500 and no events", 500, kStream, "{}\n", End::failure, 0},
        {"single object", 200, kJson, "{\"text\":\"t\",\"language\":\"en\"}", End::results, 1},
        {"single object, no content type", std::nullopt, QString(), "{\"text\":\"t\"}", End::results, 1},
        {"single error object", 401, kJson, "{\"error\":\"Unauthorized\",\"message\":\"no\"}", End::failure, 0,
         "Unauthorized"},
        {"status 500 without error member", 500, kJson, "{\"detail\":\"x\"}", End::failure, 0},
        {"HTML error page", 502, QStringLiteral("text/html"), "<html>bad gateway</html>", End::failure, 0},
        {"malformed JSON", 200, kJson, "{\"text\":\"cut", End::failure, 0},
        {"JSON that is not an object", 200, kJson, "[1,2]", End::failure, 0},
        {"empty single body", 200, kJson, "", End::failure, 0},
    };
    for (const ReplyCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The third Reply field says a body was received; NoBodyIsAFailureThatSaysSo passes false.
        const Outcome outcome = TranscriptionReply::parse(Reply{c.status, c.mimeType, true, c.body});
        EXPECT_EQ(outcome.results.size(), c.results);
        EXPECT_EQ(outcome.failure.has_value(), c.end == End::failure);
        EXPECT_EQ(outcome.finalError.has_value(), c.end == End::finalError);
        if (outcome.failure && c.identifier) {
            EXPECT_EQ(outcome.failure->identifier, QString::fromLatin1(c.identifier));
        }
        if (outcome.failure && !c.identifier) {
            ASSERT_TRUE(outcome.failure->error.has_value());
            EXPECT_FALSE(outcome.failure->error->localizedDescription.isEmpty());
        }
    }
}

TEST(TranscriptionReplyTest, AnErrorEventWithoutMessageUsesTheIdentifierAndKeepsStop)
{
    // With no "message" member, the failure's message falls back to the identifier, and stop: true
    // is kept.
    const Outcome outcome =
        TranscriptionReply::parse(Reply{200, kStream, true, "{\"error\":\"Quota\",\"stop\":true}\n"});
    ASSERT_TRUE(outcome.failure);
    EXPECT_EQ(outcome.failure->message, QStringLiteral("Quota"));
    EXPECT_EQ(outcome.failure->stop, true);
    // The final error is a server error under the same identifier, with the message as its
    // localized description.
    const UploadError error = TranscriptionReply::finalErrorOf(*outcome.failure);
    EXPECT_TRUE(error.isServerError(QStringLiteral("Quota")));
    EXPECT_EQ(error.localizedDescription, QStringLiteral("Quota"));
}

TEST(TranscriptionReplyTest, NoBodyIsAFailureThatSaysSo)
{
    // A reply without a body, whatever its status, is a failure whose description says no data
    // arrived.
    const Outcome outcome = TranscriptionReply::parse(Reply{200, kStream, false, {}});
    ASSERT_TRUE(outcome.failure && outcome.failure->error);
    EXPECT_EQ(outcome.failure->error->localizedDescription, QStringLiteral("No data received"));
}

TEST(TranscriptionReplyTest, TheEvaluationFollowsCancelStopLastServerThenTheIdentifiers)
{
    // Failures without an identifier get a transport error with code -1004 instead, the shape a
    // refused connection produces.
    const auto failure = [](const char *identifier, std::optional<bool> stop = std::nullopt) {
        Failure f;
        if (identifier)
            f.identifier = QString::fromLatin1(identifier);
        f.stop = stop;
        if (!identifier)
            f.error = UploadError::other(QStringLiteral("NSURLErrorDomain"), -1004, QStringLiteral("refused"));
        return f;
    };
    // Case order follows the evaluation order: a cancel wins over everything, then stop: true,
    // then being the last server, then Unauthorized, then NoOnlineFarms (skip), and any other
    // identifier or transport error invalidates the server and retries.
    const struct {
        const char *name;
        Failure failure;
        bool cancelled;
        bool last;
        Decision decision;
    } cases[] = {
        {"cancel beats everything", failure("X", true), true, true, Decision::cancelled},
        {"stop", failure("X", true), false, true, Decision::stop},
        {"stop false is no stop", failure("X", false), false, false, Decision::invalidateAndRetry},
        {"last server", failure("Unauthorized"), false, true, Decision::lastServer},
        {"unauthorized", failure("Unauthorized"), false, false, Decision::unauthorized},
        {"no capacity", failure("NoOnlineFarms"), false, false, Decision::skipAndRetry},
        {"other identifier", failure("Overloaded"), false, false, Decision::invalidateAndRetry},
        {"transport error", failure(nullptr), false, false, Decision::invalidateAndRetry},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TranscriptionReply::evaluate(c.failure, c.cancelled, c.last), c.decision);
    }
}

TEST(TranscriptionReplyTest, TheLoggedDescriptionHoldsNoServerMessage)
{
    // The message may hold the user's words, so neither describe nor the server error's debug
    // description may include it.
    Failure f;
    f.identifier = QStringLiteral("E");
    f.message = QStringLiteral("secret words of the user");
    EXPECT_FALSE(TranscriptionReply::describe(f).contains(QStringLiteral("secret")));
    EXPECT_FALSE(UploadError::server(f.identifier, f.message).debugDescription.contains(QStringLiteral("secret")));
}

} // namespace
