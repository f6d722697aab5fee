/*
 * Exercises LoginResourceService's user-info refresh against the backend emulator fixture and
 * against a one-shot local HTTP server. Each test builds an AccountRig whose balancers, servers
 * and models fields, and their set counters, record what the service hands over. The rig's
 * scheduler is a test clock, which tests advance to reach the 300 second throttle and timer. The
 * emulator's journal records each request it receives, so tests read its size before acting and
 * wait for it to grow. Log checks use a LogTail created before the action.
 */
#include "AccountTestSupport.h"
#include "LocalHttpServer.h"

#include <QJsonDocument>

using namespace std::chrono_literals;

namespace {

// Takes emulator and token() from EmulatorAccountTest.
class UserInfoRefreshTest : public EmulatorAccountTest {};

// Compact JSON serves both as reply bodies and as readable failure messages.
QByteArray json(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

// A forced refresh with a valid token reaches the emulator once. It fills each list from the
// emulator's servers, emits the user details, sets the flags and keeps the token. Neither the
// token nor the email appears in the log.
TEST_F(UserInfoRefreshTest, ReplyFillsTheServerListsTheUserDetailsAndTheToken)
{
    AccountRig rig(emulator->backendUrl(), token());
    std::optional<UserDetailsResponse> details;
    QObject::connect(rig.service.get(), &LoginResourceService::userDetailsReceived,
                     [&](const UserDetailsResponse &received) { details = received; });
    LogTail log;
    // The journal length is taken before the call, so only this test's request is counted.
    const int before = int(emulator->journal(QStringLiteral("user_info")).size());
    bool finished = false;
    // The result is expected to be empty, and the finished flag is already set by the time the
    // call returns.
    EXPECT_FALSE(rig.refresh(QStringLiteral("test"), true, &finished));
    ASSERT_TRUE(finished);

    ASSERT_TRUE(emulator->waitForJournal(QStringLiteral("user_info"), before + 1));
    const QJsonObject request = emulator->journal(QStringLiteral("user_info")).last();
    EXPECT_EQ(request.value(u"verdict").toString(), QStringLiteral("ok")) << json(request).toStdString();
    EXPECT_EQ(request.value(u"auth").toString(), QStringLiteral("valid"));
    // Query names are compared as an ordered list, so their order is part of what is checked.
    EXPECT_EQ(queryNames(request), (QStringList{"api_version", "device_id", "os", "app", "info"}));
    EXPECT_EQ(queryValue(request, QStringLiteral("api_version")).toString(), QStringLiteral("2"));

    QStringList transcription, ai;
    // Emulator servers with role "ai" are expected in the servers list and every other role in the
    // balancers list, each in emulator order.
    for (const BackendEmulator::Server &server : emulator->servers())
        (server.role == QLatin1String("ai") ? ai : transcription).append(server.url.toString());
    QStringList balancerUrls, aiUrls;
    for (const QJsonValue &balancer : rig.balancers)
        balancerUrls.append(balancer.toObject().value(u"url").toString());
    for (const QJsonValue &server : rig.servers)
        aiUrls.append(server.toObject().value(u"url").toString());
    EXPECT_EQ(balancerUrls, transcription);
    EXPECT_EQ(aiUrls, ai);
    EXPECT_FALSE(rig.models.isEmpty());
    ASSERT_TRUE(details);
    EXPECT_FALSE(details->email.isEmpty());
    EXPECT_TRUE(rig.service->flags().has_value());
    EXPECT_EQ(rig.tokens->getToken(), token());

    // The token and the email may appear in the log only as "<privatized>".
    EXPECT_FALSE(log.contains(token()));
    EXPECT_FALSE(log.contains(details->email));
    EXPECT_TRUE(log.contains(QStringLiteral("Updated user token: <privatized>")));
    EXPECT_TRUE(log.contains(QStringLiteral("\"Authorization\": \"<privatized>\"")));
}

// Without a token the request carries no Authorization header and the emulator records it as
// "missing".
TEST_F(UserInfoRefreshTest, NoTokenNoAuthorizationHeader)
{
    AccountRig rig(emulator->backendUrl());
    const int before = int(emulator->journal(QStringLiteral("user_info")).size());
    rig.refresh(QStringLiteral("test"), true);
    ASSERT_TRUE(emulator->waitForJournal(QStringLiteral("user_info"), before + 1));
    const QJsonObject request = emulator->journal(QStringLiteral("user_info")).last();
    EXPECT_EQ(request.value(u"auth").toString(), QStringLiteral("missing")) << json(request).toStdString();
    // The 401 object carries none of the sections: nothing changes.
    EXPECT_EQ(rig.balancersSet + rig.modelsSet + rig.serversSet, 0);
}

// The 300 second throttle counts from the last attempt, including the offline one. At 100 s the
// unforced call is skipped and the forced call goes through. At 400 s, 300 s after the forced
// call, the unforced call goes through. That makes two requests in all.
TEST_F(UserInfoRefreshTest, UnforcedCallsWithinThreeHundredSecondsAreSkippedEvenAfterAnOfflineAttempt)
{
    AccountRig rig(emulator->backendUrl(), token());
    bool online = false;
    rig.service->setInternetAvailable([&] { return online; });
    LogTail log;
    const int before = int(emulator->journal(QStringLiteral("user_info")).size());
    // Offline, nothing reaches the emulator, yet this attempt's time starts the throttle.
    EXPECT_FALSE(rig.refresh(QStringLiteral("offline"), false));
    EXPECT_TRUE(log.contains(
        QStringLiteral("LoginResourceService.refreshUserInfo() - The Internet connection appears to be offline.")));
    online = true;
    rig.scheduler.advance(100s);
    rig.refresh(QStringLiteral("later"), false);
    EXPECT_TRUE(log.contains(QStringLiteral("* skipped (last call < 300.0 seconds - caller: later")));
    rig.refresh(QStringLiteral("forced"), true);
    rig.scheduler.advance(300s);
    rig.refresh(QStringLiteral("after"), false);
    ASSERT_TRUE(emulator->waitForJournal(QStringLiteral("user_info"), before + 2));
    // A short wait shows that no third request arrives late.
    QTest::qWait(100);
    EXPECT_EQ(emulator->journal(QStringLiteral("user_info")).size(), before + 2);
}

// start() refreshes at once and then every 300 s of the test clock. Restarting the timer moves the
// next refresh to 300 s after the restart.
TEST_F(UserInfoRefreshTest, TimerRefreshesAtStartAndEveryThreeHundredSeconds)
{
    AccountRig rig(emulator->backendUrl(), token());
    const int before = int(emulator->journal(QStringLiteral("user_info")).size());
    rig.service->start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.balancersSet == 1; }, 20000));
    // At 299 s the timer is one second short, so there is no second refresh.
    rig.scheduler.advance(299s);
    QTest::qWait(200);
    EXPECT_EQ(rig.balancersSet, 1);
    rig.scheduler.advance(1s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.balancersSet == 2; }, 20000));
    rig.scheduler.advance(300s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.balancersSet == 3; }, 20000));
    EXPECT_EQ(emulator->journal(QStringLiteral("user_info")).size(), before + 3);

    // A login restarts the timer: the next refresh comes 300 s after it, and only one timer runs.
    rig.scheduler.advance(100s);
    // The restart comes 100 s into the period. The old timer would have fired 200 s later and must
    // not; the new one fires 300 s after the restart.
    rig.service->restartUserInfoRefreshTimer();
    rig.scheduler.advance(200s);
    QTest::qWait(200);
    EXPECT_EQ(rig.balancersSet, 3);
    rig.scheduler.advance(100s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.balancersSet == 4; }, 20000));
    // The extra wait would catch a second timer firing alongside the first.
    QTest::qWait(200);
    EXPECT_EQ(rig.balancersSet, 4);
}

TEST_F(UserInfoRefreshTest, OnlyCompleteElementsAreHandedOverAndMissingSectionsAreLogged)
{
    LocalHttpServer server;
    const QJsonObject reply{
        {QStringLiteral("balancers"),
         QJsonArray{QJsonObject{{"uuid", "b-1"}, {"name", "one"}, {"url", "https://ts1.example.org"}},
                    QJsonObject{{"uuid", "b-2"}, {"name", "no url"}},
                    QJsonObject{{"uuid", "b-3"}, {"name", "plain"}, {"url", "http://ts3.example.org"}},
                    QJsonObject{{"uuid", "b-4"}, {"name", "local"}, {"url", "http://127.0.0.1:9"}}}},
    };
    server.enqueue({200, json(reply)});
    AccountRig rig(server.url());
    // The preset models stay untouched because the reply has no "ai" section, so modelsSet stays
    // zero.
    rig.models = QJsonArray{QJsonObject{{"kept", true}}};
    LogTail log;
    EXPECT_FALSE(rig.refresh(QStringLiteral("test"), true));
    ASSERT_EQ(rig.balancers.size(), 2);
    EXPECT_EQ(rig.balancers.at(0).toObject().value(u"uuid").toString(), QStringLiteral("b-1"));
    EXPECT_EQ(rig.balancers.at(1).toObject().value(u"uuid").toString(), QStringLiteral("b-4"));
    EXPECT_EQ(rig.modelsSet, 0);
    EXPECT_EQ(rig.serversSet, 0);
    EXPECT_TRUE(log.contains(
        QStringLiteral("[WARNING]: LoginResourceService.refreshUserInfo() - No 'flags' found in response")));
    EXPECT_TRUE(log.contains(
        QStringLiteral("[ERROR]: LoginResourceService.refreshUserInfo() - 'ai' section missing in response")));
    EXPECT_TRUE(log.contains(
        QStringLiteral("[ERROR]: LoginResourceService.refreshUserInfo() - 'user' section missing in response")));
}

// Models keep only entries with a name, a model and a string languages array; a missing
// providerType comes out as an empty string. Servers need a models array. An array holding a
// non-object makes that whole list count as missing.
TEST_F(UserInfoRefreshTest, ListFilteringTable)
{
    struct Case {
        const char *what;
        QJsonObject ai;
        int models;
        int servers;
        QStringList providerTypes;
    };
    const QJsonObject full{
        {"name", "Fast"}, {"model", "m-fast"}, {"languages", QJsonArray{"en"}}, {"providerType", "openai"}};
    const QJsonObject noLanguages{{"name", "X"}, {"model", "m-x"}};
    const QJsonObject noProvider{{"name", "Slow"}, {"model", "m-slow"}, {"languages", QJsonArray{"en", "de"}}};
    const QJsonObject numberLanguage{{"name", "N"}, {"model", "m-n"}, {"languages", QJsonArray{1}}};
    const QJsonObject server{
        {"uuid", "a-1"}, {"name", "ai"}, {"models", QJsonArray{"m-fast"}}, {"url", "https://ai.example.org"}};
    const QJsonObject serverNoModels{{"uuid", "a-2"}, {"name", "ai"}, {"url", "https://ai.example.org"}};
    const Case cases[] = {
        {"incomplete models are dropped, order kept",
         QJsonObject{{"models", QJsonArray{full, noLanguages, noProvider, numberLanguage}},
                     {"servers", QJsonArray{server, serverNoModels}}},
         2,
         1,
         {"openai", ""}},
        {"empty arrays empty the lists", QJsonObject{{"models", QJsonArray{}}, {"servers", QJsonArray{}}}, 0, 0, {}},
        {"an array holding a number counts as missing", QJsonObject{{"models", QJsonArray{full, 3}}}, -1, -1, {}},
    };
    for (const Case &c : cases) {
        LocalHttpServer httpServer;
        httpServer.enqueue({200, json(QJsonObject{{"ai", c.ai}})});
        AccountRig rig(httpServer.url());
        rig.refresh(QStringLiteral("table"), true);
        // -1 marks a list whose setter was never called, which tells it apart from a list set to
        // empty.
        EXPECT_EQ(rig.modelsSet ? int(rig.models.size()) : -1, c.models) << c.what;
        EXPECT_EQ(rig.serversSet ? int(rig.servers.size()) : -1, c.servers) << c.what;
        QStringList providerTypes;
        for (const QJsonValue &model : rig.models)
            providerTypes.append(model.toObject().value(u"providerType").toString());
        EXPECT_EQ(providerTypes, c.providerTypes) << c.what;
    }
}

// A refused connection is tried four times with pauses of 1, 2 and 3 s, then reported with the
// cannot-connect code. The refresh date stays at the start time, and no list is set.
TEST_F(UserInfoRefreshTest, TransportFailureReturnsTheErrorAfterFourAttemptsAndKeepsTheStamp)
{
    AccountRig rig(refusingURL());
    bool done = false;
    std::optional<AlertError> result;
    rig.service->refreshUserInfo(QStringLiteral("failing"), true, [&](const std::optional<AlertError> &error) {
        result = error;
        done = true;
    });
    // Read before any pause passes, so equality shows the stamp is the start time rather than the
    // failure time.
    const QDateTime started = rig.scheduler.now();
    for (int retry = 1; retry <= 3; ++retry)
        EXPECT_EQ(rig.passNextRetryPause(), retry * 1000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 10000));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->code, AccountRequestSender::kCannotConnectCode);
    EXPECT_EQ(rig.service->lastUserInfoRefreshDate(), started);
    EXPECT_EQ(rig.balancersSet, 0);
}
