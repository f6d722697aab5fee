/*
 * Tests IntelligenceManager against an AI server emulator through ManagerHarness. Each test loads
 * the server and model lists, can put a fault on a server with setFault, and sends a prompt-id or
 * preset completion. It then checks the outcome together with the emulator's journal of received
 * requests. Journal entries are filtered by server name, which shows whether the first server,
 * ai-1, answered or the request fell through to ai-2. Two parameterised suites cover faults that
 * fail over and replies that stop at once. The remaining tests check error texts, alerts, the
 * user-information refresh, cancelling, and the list files kept on disk.
 */
#include "ai/AITestSupport.h"

#include "core/AppConstants.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

using Kind = AICompletionError::Kind;

// Fixture for the manager tests. The emulator member comes from EmulatorTest, and the tests read
// its named journals, "completions" and "user_info".
class IntelligenceManagerTest : public EmulatorTest {
protected:
    // Keeps only the "completions" entries whose "server" field matches, in journal order, so
    // at(0) is the first request that server saw. An unknown name gives an empty list.
    QList<QJsonObject> completions(const QString &server) const
    {
        QList<QJsonObject> entries;
        for (const QJsonObject &entry : emulator->journal(QStringLiteral("completions"))) {
            if (entry.value(QStringLiteral("server")).toString() == server)
                entries.append(entry);
        }
        return entries;
    }

    // Lists the member names of the request body stored under "json", sorted so they can be
    // compared with an alphabetical literal. An entry without "json" gives an empty list.
    static QStringList memberNames(const QJsonObject &entry)
    {
        QStringList names = entry.value(QStringLiteral("json")).toObject().keys();
        names.sort();
        return names;
    }
};

TEST_F(IntelligenceManagerTest, BothKindsSendExactlyTheirBodyAndHeaders)
{
    ManagerHarness h(emulator);
    h.loadFromEmulator();
    // Two servers, ai-1 and ai-2, come from the emulator, and each request below is expected to
    // stop at ai-1.
    ASSERT_EQ(h.manager->aiServerItems().size(), 2);

    // The emulator's answer is the input uppercased, so "hello ai" comes back as "HELLO AI". The
    // assertion message prints the error text when there is no completion.
    const auto byId = h.promptId(QStringLiteral("hello ai"), QStringLiteral("add_emoji"));
    ASSERT_TRUE(byId.completion) << byId.error->localizedDescription().toStdString();
    EXPECT_EQ(*byId.completion, QStringLiteral("HELLO AI"));
    const auto byPreset = h.preset(QStringLiteral("hello preset"), QStringLiteral("emulator-fast"));
    ASSERT_TRUE(byPreset.completion);
    EXPECT_EQ(*byPreset.completion, QStringLiteral("HELLO PRESET"));

    // Both requests went to ai-1 and none to ai-2: when the first server answers there is no
    // failover.
    const QList<QJsonObject> sent = completions(QStringLiteral("ai-1"));
    ASSERT_EQ(sent.size(), 2);
    EXPECT_TRUE(completions(QStringLiteral("ai-2")).isEmpty());
    // Requests are journaled in send order, so at(0) is the prompt-id body and at(1) the preset
    // body, which names a model instead of a prompt id.
    EXPECT_EQ(memberNames(sent.at(0)), (QStringList{"app_lang", "prompt_id", "prompt_param", "text", "text_lang"}));
    EXPECT_EQ(memberNames(sent.at(1)), (QStringList{"model", "prompt", "text"}));
    EXPECT_EQ(sent.at(1).value("json").toObject().value("model").toString(), QStringLiteral("emulator-fast"));
    // For each entry the test reads back what the emulator saw: its own verdict, its token check,
    // its list of problems, the HTTP method, the query pairs and the headers.
    for (const QJsonObject &entry : sent) {
        EXPECT_EQ(entry.value("verdict").toString(), QStringLiteral("ok"));
        EXPECT_EQ(entry.value("auth").toString(), QStringLiteral("valid"));
        EXPECT_TRUE(entry.value("problems").toArray().isEmpty());
        EXPECT_EQ(entry.value("method").toString(), QStringLiteral("POST"));
        // The query is stored as [name, value] pairs, and exactly one pair is allowed: app set to
        // the API application identifier.
        EXPECT_EQ(entry.value("query").toArray(),
                  QJsonArray({QJsonArray({QStringLiteral("app"), AppConstants::apiAppIdentifier()})}));
        const QJsonObject headers = entry.value("headers").toObject();
        EXPECT_EQ(headers.value("Content-Type").toString(), QStringLiteral("application/json"));
    }
}

// One failover scenario: name becomes the test-name suffix, and fault is the string given to
// setFault for ai-1.
struct FailoverCase {
    const char *name;
    const char *fault;
};

class FailoverTest : public IntelligenceManagerTest, public ::testing::WithParamInterface<FailoverCase> {};

TEST_P(FailoverTest, TheSecondServerAnswersForBothKinds)
{
    ManagerHarness h(emulator, std::chrono::milliseconds(1500));
    h.loadFromEmulator();
    // Only ai-1 is faulted. Whatever the fault, both kinds must fall through to ai-2, which is why
    // ai-2 must have received exactly two requests.
    ASSERT_TRUE(emulator->setFault(QStringLiteral("ai-1"), QString::fromLatin1(GetParam().fault)));

    const auto byId = h.promptId(QStringLiteral("one"));
    ASSERT_TRUE(byId.completion) << byId.error->localizedDescription().toStdString();
    EXPECT_EQ(*byId.completion, QStringLiteral("ONE"));
    const auto byPreset = h.preset(QStringLiteral("two"), QStringLiteral("emulator-standard"));
    ASSERT_TRUE(byPreset.completion) << byPreset.error->localizedDescription().toStdString();
    EXPECT_EQ(*byPreset.completion, QStringLiteral("TWO"));
    EXPECT_EQ(completions(QStringLiteral("ai-2")).size(), 2);
    // A failover that ends in a completion raises no alert.
    EXPECT_TRUE(h.alerts.isEmpty());
}

// Seven fault kinds. The name lambda names each instance after its case, for example
// Faults/FailoverTest.TheSecondServerAnswersForBothKinds/drop.
INSTANTIATE_TEST_SUITE_P(Faults, FailoverTest,
                         ::testing::Values(FailoverCase{"offline", "offline"}, FailoverCase{"hang", "hang:4"},
                                           FailoverCase{"status500", "http500"}, FailoverCase{"html500", "http500:502"},
                                           FailoverCase{"redirect", "http500:307"},
                                           FailoverCase{"malformed", "malformed"}, FailoverCase{"drop", "drop"}),
                         [](const auto &info) { return std::string(info.param.name); });

// A reply that must end the request. fault is a QJsonValue so it can be either a fault name or a
// whole reply object, and message is the text expected after the request-error prefix.
struct StopCase {
    const char *name;
    QJsonValue fault;
    const char *message;
};

class StopTest : public IntelligenceManagerTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StopTest, AStopReplyFailsAtOnceAndTheSecondServerIsUntouched)
{
    ManagerHarness h(emulator);
    h.loadFromEmulator();
    ASSERT_TRUE(emulator->setFault(QStringLiteral("ai-1"), GetParam().fault));
    const auto byId = h.promptId(QStringLiteral("x"));
    const auto byPreset = h.preset(QStringLiteral("y"), QStringLiteral("emulator-fast"));

    // The braced list copies both outcomes. Each must be a requestError whose text is the fixed
    // prefix followed by the case's message.
    for (const auto &outcome : {byId, byPreset}) {
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(outcome.error->kind(), Kind::requestError);
        EXPECT_EQ(outcome.error->localizedDescription(),
                  QStringLiteral("Request error during AI processing: ") + QString::fromUtf8(GetParam().message));
    }
    // A stop reply ends the request at ai-1, so ai-2 is never asked, unlike the faults in
    // FailoverTest.
    EXPECT_TRUE(completions(QStringLiteral("ai-2")).isEmpty());
    // Only the preset kind shows the reply to the user, and says so.
    EXPECT_FALSE(byId.alertShown);
    EXPECT_TRUE(byPreset.alertShown);
    ASSERT_EQ(h.alerts.size(), 1);
    // This alert is not forced to repeat, unlike the HTTP 500 alert in the next test.
    EXPECT_FALSE(h.alerts.at(0).showEvenIfRepeated);
    EXPECT_EQ(h.alerts.at(0).error.localizedDescription, byPreset.error->localizedDescription());
}

// The unauthorized fault yields the token-refused text. The object case is an error reply with
// stop set, and its message becomes the error text.
INSTANTIATE_TEST_SUITE_P(Replies, StopTest,
                         ::testing::Values(StopCase{"unauthorized", QStringLiteral("unauthorized"),
                                                    "The account token was refused."},
                                           StopCase{"errorStop",
                                                    QJsonObject{{"kind", "error"},
                                                                {"error", "QuotaExceeded"},
                                                                {"message", "Out of credit."},
                                                                {"stop", true}},
                                                    "Out of credit."}),
                         [](const auto &info) { return std::string(info.param.name); });

// When every server fails, the error comes from the last one: malformed on both gives a
// decodingError, and http500 on both gives the invalid-response text.
TEST_F(IntelligenceManagerTest, TheLastServersUndecodableAndRefusedRepliesGiveTheirTexts)
{
    ManagerHarness h(emulator);
    h.loadFromEmulator();
    ASSERT_TRUE(emulator->setFault(QStringLiteral("ai-1"), QStringLiteral("malformed")));
    ASSERT_TRUE(emulator->setFault(QStringLiteral("ai-2"), QStringLiteral("malformed")));
    const auto undecodable = h.promptId(QStringLiteral("x"));
    ASSERT_TRUE(undecodable.error);
    EXPECT_EQ(undecodable.error->kind(), Kind::decodingError);
    EXPECT_TRUE(
        undecodable.error->localizedDescription().startsWith(QStringLiteral("Decoding error during AI processing: ")));

    // Faults are swapped on the same harness, so both servers answer http500 for the second round.
    ASSERT_TRUE(emulator->setFault(QStringLiteral("ai-1"), QStringLiteral("http500")));
    ASSERT_TRUE(emulator->setFault(QStringLiteral("ai-2"), QStringLiteral("http500")));
    const auto refusedById = h.promptId(QStringLiteral("x"));
    const auto refusedByPreset = h.preset(QStringLiteral("x"), QStringLiteral("emulator-fast"));
    for (const auto &outcome : {refusedById, refusedByPreset}) {
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(outcome.error->localizedDescription(),
                  QStringLiteral("Invalid response from the AI processing server."));
    }
    // As with stop replies, only the preset call shows an alert.
    EXPECT_FALSE(refusedById.alertShown);
    EXPECT_TRUE(refusedByPreset.alertShown);
    ASSERT_EQ(h.alerts.size(), 1);
    // This alert is shown even if repeated and carries the HTTP status, 500.
    EXPECT_TRUE(h.alerts.at(0).showEvenIfRepeated);
    EXPECT_EQ(h.alerts.at(0).statusCode, std::optional<qint64>(500));
}

TEST_F(IntelligenceManagerTest, APresetModelNoServerListsRefreshesTheUserInformationOnce)
{
    ManagerHarness h(emulator);
    h.loadFromEmulator();
    // Counted after loading, so the later comparison sees only the refresh set off by the unknown
    // model.
    const qsizetype before = emulator->journal(QStringLiteral("user_info")).size();
    // No loaded server lists no-such-model. The manager refreshes the user information once, then
    // fails without sending any completion.
    const auto outcome = h.preset(QStringLiteral("x"), QStringLiteral("no-such-model"));
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->localizedDescription(),
              QStringLiteral("No servers available for the requested AI processing model."));
    EXPECT_EQ(h.refreshes, 1);
    EXPECT_EQ(emulator->journal(QStringLiteral("user_info")).size(), before + 1);
    EXPECT_TRUE(emulator->journal(QStringLiteral("completions")).isEmpty());
}

TEST_F(IntelligenceManagerTest, WithEmptyListsTheRefreshBringsTheServerForAPreset)
{
    ManagerHarness h(emulator);
    // There is no loadFromEmulator here, so the manager starts with empty lists. The preset's
    // refresh is what supplies a server, and "late" comes back as "LATE" after one refresh.
    const auto outcome = h.preset(QStringLiteral("late"), QStringLiteral("emulator-fast"));
    ASSERT_TRUE(outcome.completion);
    EXPECT_EQ(*outcome.completion, QStringLiteral("LATE"));
    EXPECT_EQ(h.refreshes, 1);
    // A prompt id call on empty lists neither sends nor refreshes.
    ManagerHarness empty(emulator);
    const auto none = empty.promptId(QStringLiteral("x"));
    ASSERT_TRUE(none.error);
    // On empty lists the prompt-id kind reports noResult, not an invalid server URL.
    EXPECT_EQ(none.error->kind(), Kind::noResult);
    EXPECT_EQ(empty.refreshes, 0);
}

TEST_F(IntelligenceManagerTest, NothingIsSentWithoutATokenOrToAnUnsafeAddress)
{
    ManagerHarness h(emulator);
    h.loadFromEmulator();
    // Without a token the request is refused before sending, with the invalid-server-URL text.
    h.token.reset();
    const auto noToken = h.promptId(QStringLiteral("secret"));
    ASSERT_TRUE(noToken.error);
    EXPECT_EQ(noToken.error->localizedDescription(), QStringLiteral("Invalid server URL for AI processing."));

    // The emulator's own token is restored, so only the address can stop the next request.
    h.token = QString::fromLatin1(AIEmulator::kToken);
    QList<AIServerItem> servers = h.manager->aiServerItems();
    // Plain http to another machine would expose the token and the text: never tried.
    servers[0].url = QStringLiteral("http://192.0.2.1:9");
    // Dropping ai-2 leaves the plain-http address as the only server, so no failover can hide its
    // refusal.
    servers.removeLast();
    h.manager->setAIServerItems(servers);
    const auto unsafe = h.promptId(QStringLiteral("secret"));
    ASSERT_TRUE(unsafe.error);
    EXPECT_EQ(unsafe.error->kind(), Kind::invalidServerURL);
    // The journal is empty after both calls: neither the tokenless request nor the unsafe one
    // reached the emulator.
    EXPECT_TRUE(emulator->journal(QStringLiteral("completions")).isEmpty());
}

TEST_F(IntelligenceManagerTest, CancelAbortsTheRequestAndNothingArrives)
{
    ManagerHarness h(emulator);
    h.loadFromEmulator();
    // The hang fault keeps ai-1 from answering, so the request is still open when it is cancelled.
    ASSERT_TRUE(emulator->setFault(QStringLiteral("ai-1"), QStringLiteral("hang:2")));
    bool called = false;
    // Calls the manager directly so the returned task can be cancelled. The callback only records
    // that it ran.
    auto task = h.manager->textCompletionWithPromptId(
        AICompletionPromptId{
            QStringLiteral("ask_ai"), {}, QStringLiteral("x"), QStringLiteral("en"), QStringLiteral("en")},
        [&called](const IntelligenceManager::Outcome &) { called = true; });
    // Gives the request 300 ms to reach the emulator before the cancel.
    QTest::qWait(300);
    task->cancel();
    // The emulator journals the request once its hang is over and it finds the client gone.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !completions(QStringLiteral("ai-1")).isEmpty(); }, 10000));
    // The entry is marked client_gone: the emulator found the connection closed when it came to
    // answer.
    EXPECT_TRUE(completions(QStringLiteral("ai-1")).at(0).value("client_gone").toBool());
    // A cancelled task never calls back, and its request does not fail over to ai-2.
    EXPECT_FALSE(called);
    EXPECT_TRUE(completions(QStringLiteral("ai-2")).isEmpty());
}

TEST_F(IntelligenceManagerTest, ListsSurviveAnOfflineRestartAndMissingFilesBecomeEmptyArrays)
{
    // The temporary folder is the harness's third argument. The list files AIServerItems and
    // AIModelItems are read from it and written to it.
    QTemporaryDir folder;
    QList<AIServerItem> servers;
    QList<AIModelItem> models;
    {
        LogTail log;
        ManagerHarness first(emulator, std::chrono::seconds(60), folder.path());
        EXPECT_TRUE(first.manager->aiServerItems().isEmpty());
        const QString text = log.text();
        // With neither file present, loading logs one warning per file, two in all.
        EXPECT_EQ(text.count(QStringLiteral("[WARNING]: CodableHelpers.retrieveArray() - failed to load ")), 2);
        // Each missing file is then created holding an empty JSON array.
        for (const QString &name : {QStringLiteral("AIServerItems"), QStringLiteral("AIModelItems")}) {
            QFile file(folder.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), QByteArray("[]"));
            // The mask 0x0077 covers Qt's group and other permission bits, so only the file's
            // owner may have any access.
            EXPECT_EQ(file.permissions() & 0x0077, QFileDevice::Permissions());
        }
        // Loading from the emulator fills both lists with two entries each and stores them in the
        // files.
        first.loadFromEmulator();
        servers = first.manager->aiServerItems();
        models = first.manager->aiModelItems();
        ASSERT_EQ(servers.size(), 2);
        ASSERT_EQ(models.size(), 2);
    }
    // The next start has no server to ask: the lists come from the files alone.
    ManagerHarness second(nullptr, std::chrono::seconds(60), folder.path());
    // A null emulator leaves the files as the only source, so both lists must equal what the first
    // harness held.
    EXPECT_EQ(second.manager->aiServerItems(), servers);
    EXPECT_EQ(second.manager->aiModelItems(), models);
    // The default model is the first model of the restored list.
    EXPECT_EQ(second.manager->defaultModel(), models.first().model);
    QFile file(folder.filePath(QStringLiteral("AIServerItems")));
    EXPECT_EQ(file.permissions() & 0x0077, QFileDevice::Permissions());
}

} // namespace

namespace {
// Starts a manager on list files written beforehand, then compares each file with what it should
// hold afterwards.
TEST(IntelligenceManagerFiles, AListReadWholeIsLeftAsItIsAndADamagedOneIsReplaced)
{
    // Each pair is the bytes written to both files and the bytes expected there after start.
    // Content that is read whole stays byte for byte; anything else becomes [].
    const std::pair<QByteArray, QByteArray> cases[] = {
        {"[ ]\n", "[ ]\n"}, // read whole: a launch that changes nothing writes nothing
        {"[{", "[]"},       // damaged
        {"{}", "[]"},       // not a list
    };
    for (const auto &[stored, after] : cases) {
        // Since one test loops over all cases, each failure is tagged with the stored bytes.
        SCOPED_TRACE(stored.constData());
        QTemporaryDir folder;
        for (const QString &name : {QStringLiteral("AIServerItems"), QStringLiteral("AIModelItems")}) {
            QFile file(folder.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(stored);
        }
        // With no emulator only the files feed the lists, and none of the three cases yields a
        // server.
        ManagerHarness harness(nullptr, std::chrono::seconds(60), folder.path());
        EXPECT_TRUE(harness.manager->aiServerItems().isEmpty());
        for (const QString &name : {QStringLiteral("AIServerItems"), QStringLiteral("AIModelItems")}) {
            QFile file(folder.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), after) << name.toStdString();
        }
    }
}
} // namespace
