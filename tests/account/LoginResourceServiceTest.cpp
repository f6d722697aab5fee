/*
 * Calls LoginResourceService directly, against the backend emulator, a LocalHttpServer or
 * refusingURL(). The tests check what each request carries and how success, refusal, timeout and
 * transport failure reach the completion. Captured stores the record, response and error a
 * completion receives and counts how often it ran; tests wait on it with the event loop running.
 * The rig's fake scheduler is moved by hand over the 60 s wait timeouts and the 1, 2 and 3 s retry
 * pauses.
 */
#include "AccountTestSupport.h"
#include "LocalHttpServer.h"

#include "core/AppConstants.h"

#include <QJsonDocument>

using namespace std::chrono_literals;

namespace {

class LoginResourceServiceTest : public EmulatorAccountTest {
protected:
    void SetUp() override
    {
        EmulatorAccountTest::SetUp();
        if (HasFatalFailure())
            return;
        // Both emulator options are set to null before every test, so values left by an earlier
        // test do not carry over.
        emulator->control(QStringLiteral("config"), {{QStringLiteral("link_click_after"), QJsonValue::Null},
                                                     {QStringLiteral("wait_timeout"), QJsonValue::Null}});
    }
};

template <typename Record> struct Captured {
    bool done = false;
    int calls = 0;
    std::optional<Record> record;
    std::optional<HttpResponse> response;
    std::optional<AlertError> error;

    LoginResourceService::Completion<Record> completion()
    {
        // Each call overwrites the stored values and bumps calls, so a test can check that the
        // completion ran exactly once.
        return [this](const std::optional<Record> &r, const std::optional<HttpResponse> &resp,
                      const std::optional<AlertError> &e) {
            record = r, response = resp, error = e;
            done = true;
            ++calls;
        };
    }
    bool wait(int ms = 30000)
    {
        // Returns false if no completion arrives within ms; the event loop keeps running
        // meanwhile.
        return QTest::qWaitFor([this] { return done; }, ms);
    }
};

} // namespace

TEST_F(LoginResourceServiceTest, LoginThenCodeSendsWhatTheBackendRequiresAndNoEmailReachesTheLog)
{
    AccountRig rig(emulator->backendUrl());
    LogTail log;
    const int before = int(emulator->journal(QStringLiteral("auth_request")).size());
    // "+" must arrive as "+", not as a blank.
    const QString email = QStringLiteral("first+tag@example.org");
    Captured<LoginEmailResponse> login;
    rig.service->login(email, login.completion());
    ASSERT_TRUE(login.wait());
    ASSERT_TRUE(login.record) << (login.error ? login.error->debugDescription.toStdString() : "");
    EXPECT_TRUE(login.response && login.response->statusCode == 200);

    ASSERT_TRUE(emulator->waitForJournal(QStringLiteral("auth_request"), before + 1));
    const QJsonObject request = emulator->journal(QStringLiteral("auth_request")).last();
    EXPECT_EQ(request.value(u"verdict").toString(), QStringLiteral("ok"))
        << QJsonDocument(request).toJson().toStdString();
    // The list is compared whole and in order, so an extra, missing or reordered parameter fails.
    EXPECT_EQ(queryNames(request), (QStringList{"email", "device_id", "os", "info"}));
    EXPECT_EQ(queryValue(request, QStringLiteral("email")).toString(), email);
    EXPECT_EQ(queryValue(request, QStringLiteral("device_id")).toString(), AppConstants::deviceIdentifier());
    // Each of these headers must appear exactly once, not be doubled.
    for (const char *name : {"Accept-Language", "Content-Type", "Accept"}) {
        int count = 0;
        headerValue(request, QString::fromLatin1(name), &count);
        EXPECT_EQ(count, 1) << name;
    }
    EXPECT_EQ(headerValue(request, QStringLiteral("Accept")), QStringLiteral("application/json"));
    // A login request must go out without an Authorization header.
    int authorization = 0;
    headerValue(request, QStringLiteral("Authorization"), &authorization);
    EXPECT_EQ(authorization, 0);

    Captured<LoginConfirmResponse> confirm;
    rig.service->loginViaCode(login.record->uuid, QStringLiteral("123456"), confirm.completion());
    ASSERT_TRUE(confirm.wait());
    ASSERT_TRUE(confirm.record);
    EXPECT_EQ(confirm.record->email, email);
    EXPECT_FALSE(confirm.record->token.isEmpty());
    const QJsonObject code = emulator->journal(QStringLiteral("auth_code")).last();
    EXPECT_EQ(code.value(u"verdict").toString(), QStringLiteral("ok")) << QJsonDocument(code).toJson().toStdString();

    // Neither the email, its percent-encoded form nor the token may appear in the log; only the
    // header dump line is expected.
    EXPECT_FALSE(log.contains(email));
    EXPECT_FALSE(log.contains(QStringLiteral("first%2Btag")));
    EXPECT_FALSE(log.contains(confirm.record->token));
    EXPECT_TRUE(log.contains(QStringLiteral("login() - request.allHTTPHeaderFields: ")));
}

TEST_F(LoginResourceServiceTest, RefusedCodeCarriesTheBackendsErrorAndMessage)
{
    AccountRig rig(emulator->backendUrl());
    Captured<LoginEmailResponse> login;
    rig.service->login(QStringLiteral("code@example.org"), login.completion());
    ASSERT_TRUE(login.wait() && login.record);
    Captured<LoginConfirmResponse> confirm;
    rig.service->loginViaCode(login.record->uuid, QStringLiteral("000000"), confirm.completion());
    ASSERT_TRUE(confirm.wait());
    EXPECT_FALSE(confirm.record);
    ASSERT_TRUE(confirm.error);
    EXPECT_TRUE(confirm.error->debugDescription.startsWith(
        QStringLiteral("ODLStringError.errorMessageError(error: \"InvalidCode\"")))
        << confirm.error->debugDescription.toStdString();
    // The backend's status code comes back with the error, here 400.
    EXPECT_EQ(confirm.response->statusCode, 400);
}

TEST_F(LoginResourceServiceTest, LinkWaitEndsWhenTheLinkIsClicked)
{
    AccountRig rig(emulator->backendUrl());
    Captured<LoginEmailResponse> login;
    rig.service->login(QStringLiteral("link@example.org"), login.completion());
    ASSERT_TRUE(login.wait() && login.record);
    Captured<LoginConfirmResponse> wait;
    rig.service->checkLoginViaLink(login.record->uuid, wait.completion());
    QTest::qWait(200);
    // After 200 ms with no click, the wait must still be open.
    EXPECT_FALSE(wait.done);
    ASSERT_TRUE(emulator->clickLink(login.record->uuid));
    ASSERT_TRUE(wait.wait());
    ASSERT_TRUE(wait.record);
    EXPECT_EQ(wait.record->email, QStringLiteral("link@example.org"));
}

TEST_F(LoginResourceServiceTest, WaitThatIsNeverAnsweredEndsInATimeOutAfterFourAttempts)
{
    AccountRig rig(emulator->backendUrl());
    Captured<LoginEmailResponse> login;
    rig.service->login(QStringLiteral("slow@example.org"), login.completion());
    ASSERT_TRUE(login.wait() && login.record);
    LogTail log;
    Captured<LoginConfirmResponse> wait;
    rig.service->checkLoginViaLink(login.record->uuid, wait.completion());
    // Each attempt times out after 60 s; the retries wait 1, 2 and 3 s.
    for (int attempt = 0; attempt < 4; ++attempt) {
        // Waits until the wait request has been journaled before the clock moves.
        ASSERT_TRUE(emulator->waitForJournal(QStringLiteral("auth_wait"), 0));
        QTest::qWait(100);
        // Moving 60 s makes the pending attempt time out.
        rig.scheduler.advance(60s);
        if (attempt < 3) {
            // The retry pause is queued only once the timeout has been handled, so the test polls
            // until it appears.
            ASSERT_TRUE(QTest::qWaitFor([&] { return !rig.scheduler.pendingDelays().empty(); }, 5000));
            // The pause after attempt n is n + 1 seconds: 1, 2 and then 3 s.
            rig.scheduler.advance(std::chrono::seconds(attempt + 1));
        }
    }
    ASSERT_TRUE(wait.wait());
    // Four attempts end in a single completion, carrying the timeout error.
    EXPECT_EQ(wait.calls, 1);
    ASSERT_TRUE(wait.error);
    EXPECT_EQ(wait.error->code, AccountRequestSender::kTimedOutCode);
    for (const char *counter : {"(retry 1/3)", "(retry 2/3)", "(retry 3/3)"})
        EXPECT_TRUE(log.contains(QString::fromLatin1(counter))) << counter;
}

TEST_F(LoginResourceServiceTest, TransportFailuresAreRetriedAfterOneTwoAndThreeSeconds)
{
    AccountRig rig(refusingURL());
    LogTail log;
    Captured<LoginEmailResponse> login;
    rig.service->login(QStringLiteral("retry@example.org"), login.completion());
    std::vector<qint64> waits;
    for (int retry = 1; retry <= 3; ++retry) {
        EXPECT_FALSE(login.done);
        // passNextRetryPause() returns the pause it stepped over, in milliseconds.
        waits.push_back(rig.passNextRetryPause());
    }
    ASSERT_TRUE(login.wait());
    EXPECT_EQ(waits, (std::vector<qint64>{1000, 2000, 3000}));
    ASSERT_TRUE(login.error);
    EXPECT_EQ(login.error->code, AccountRequestSender::kCannotConnectCode);
    // The error is logged once, for the final failure, not once for each attempt.
    EXPECT_EQ(log.count(QStringLiteral("performRequest() - caller: LoginResourceService.login() - error: ")), 1);
}

// A backend that cannot be reached is down while the network is up; while the network's state says it
// is down, the machine is offline (the alert only logs that).
TEST_F(LoginResourceServiceTest, AnUnreachableBackendIsTheOfflineErrorOnlyWhileTheNetworkIsDown)
{
    const struct {
        const char *name;
        bool networkAvailable;
        qint64 code;
    } cases[] = {{"network up", true, AccountRequestSender::kCannotConnectCode},
                 {"network down", false, AlertError::kNotConnectedToInternetCode}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        AccountRig rig(refusingURL());
        // This overrides the rig's network state for the case, so only the error code differs
        // between the two runs.
        rig.service->setInternetAvailable([available = c.networkAvailable] { return available; });
        Captured<LoginEmailResponse> login;
        rig.service->login(QStringLiteral("offline@example.org"), login.completion());
        for (int retry = 1; retry <= 3; ++retry)
            rig.passNextRetryPause();
        ASSERT_TRUE(login.wait());
        ASSERT_TRUE(login.error);
        EXPECT_EQ(login.error->code, c.code);
    }
}

TEST_F(LoginResourceServiceTest, AnswerWithoutJsonIsNotRetried)
{
    LocalHttpServer server;
    // A server error whose body is not JSON.
    server.enqueue({500, "<html>oops</html>"});
    AccountRig rig(server.url());
    Captured<LoginEmailResponse> login;
    rig.service->login(QStringLiteral("html@example.org"), login.completion());
    ASSERT_TRUE(login.wait());
    EXPECT_FALSE(login.record);
    // The non-JSON answer comes back as the response alone, with neither record nor error.
    EXPECT_FALSE(login.error);
    EXPECT_EQ(login.response->statusCode, 500);
    // One request on the server shows the answer was not retried.
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(LoginResourceServiceTest, InsecureBackendIsNeverContacted)
{
    // A plain http URL; the 5 s limit below holds only if the service refuses it before
    // connecting.
    AccountRig rig(QUrl(QStringLiteral("http://192.0.2.1:9")));
    Captured<LoginEmailResponse> login;
    rig.service->login(QStringLiteral("plain@example.org"), login.completion());
    ASSERT_TRUE(login.wait(5000));
    ASSERT_TRUE(login.error);
    // The error must carry the invalid-URL description.
    EXPECT_EQ(login.error->localizedDescription, errorDescription(ODLLocalizedError::invalidUrlError));
}
