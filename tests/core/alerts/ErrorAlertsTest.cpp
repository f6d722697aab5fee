/*
 * Tests showing error alerts through AppHelpers::showErrorDialog against the AlertFixture doubles:
 * a recording toast presenter, a list of played sounds, a last-message slot, a log-out counter and
 * the captured log. Each test builds an AlertError, calls showErrorDialog, then uses runQueued to
 * run the queued work before checking what was shown, played and logged. The checks cover which
 * errors only reach the log, how network failures become the offline code, the repeat filter keyed
 * on the last message, and the fields of the card the dialog asks the presenter for.
 */
#include "AlertTestSupport.h"

#include "core/StringUtilities.h"
#include "core/alerts/ErrorAlerts.h"

#include <QThread>

#include <atomic>

namespace {

// Builds the AlertError a server reply would produce. When message is given it becomes the
// localized description and errorText stays only in the debug description, as
// DiagnosticTextHoldsBothServerTexts shows.
AlertError serverError(const QString &errorText, const std::optional<QString> &message = std::nullopt)
{
    return AlertError::from(ODLStringError{errorText, message});
}

} // namespace

class ErrorAlertsTest : public AlertFixture {};

TEST_F(ErrorAlertsTest, OfflineErrorIsOnlyLoggedEvenWhenRepeatsAreAllowed)
{
    // Both values are tried so the test proves that showEvenIfRepeated cannot force an offline
    // error onto the screen.
    for (const bool showEvenIfRepeated : {false, true}) {
        AppHelpers::showErrorDialog(
            AlertError::platform(QStringLiteral("NSURLErrorDomain"), -1009,
                                 QStringLiteral("The Internet connection appears to be offline.")),
            std::nullopt, showEvenIfRepeated);
        runQueued();
    }
    // Neither pass may reach the presenter, the sounds or the last-message slot; the only trace is
    // the log line checked below.
    EXPECT_TRUE(presenter.shown.empty());
    EXPECT_TRUE(sounds.isEmpty());
    EXPECT_FALSE(lastMessage.has_value());
    EXPECT_TRUE(logText().contains(QStringLiteral(
        "showAlertForError() - alerts disabled for NSError with code -1009, skipping error with description: "
        "\"The Internet connection appears to be offline.\"")));
}

// An error of the app's own network kind is not mistaken for the platform's offline error: it is
// shown, with errorDescription's text as the card's message.
TEST_F(ErrorAlertsTest, OwnNetworkErrorWithTheSameTextIsShown)
{
    AppHelpers::showErrorDialog(AlertError::from(ODLLocalizedError::networkError));
    runQueued();
    ASSERT_EQ(presenter.shown.size(), 1u);
    EXPECT_EQ(presenter.shown[0].messageText, errorDescription(ODLLocalizedError::networkError));
}

// Qt's own "network not accessible" failures are always offline; failures to reach a server only while
// the network's state says it is down (online, "host not found" is a wrong server name); a reply the
// server gave never is.
TEST_F(ErrorAlertsTest, NetworkFailuresAreOfflineByTheNetworksState)
{
    constexpr qint64 offline = AlertError::kNotConnectedToInternetCode;
    // For each Qt error, online is the code expected while the network is available and down the
    // code expected while it is not. For example, HostNotFoundError keeps its own code online but
    // becomes the offline code when down.
    const struct {
        QNetworkReply::NetworkError error;
        qint64 online;
        qint64 down;
    } cases[] = {
        {QNetworkReply::TemporaryNetworkFailureError, offline, offline},
        {QNetworkReply::NetworkSessionFailedError, offline, offline},
        {QNetworkReply::BackgroundRequestNotAllowedError, offline, offline},
        {QNetworkReply::HostNotFoundError, QNetworkReply::HostNotFoundError, offline},
        {QNetworkReply::ConnectionRefusedError, QNetworkReply::ConnectionRefusedError, offline},
        {QNetworkReply::RemoteHostClosedError, QNetworkReply::RemoteHostClosedError, offline},
        {QNetworkReply::TimeoutError, QNetworkReply::TimeoutError, offline},
        {QNetworkReply::UnknownNetworkError, QNetworkReply::UnknownNetworkError, offline},
        {QNetworkReply::ProxyNotFoundError, QNetworkReply::ProxyNotFoundError, offline},
        {QNetworkReply::OperationCanceledError, QNetworkReply::OperationCanceledError,
         QNetworkReply::OperationCanceledError},
        {QNetworkReply::SslHandshakeFailedError, QNetworkReply::SslHandshakeFailedError,
         QNetworkReply::SslHandshakeFailedError},
        {QNetworkReply::ContentNotFoundError, QNetworkReply::ContentNotFoundError, QNetworkReply::ContentNotFoundError},
        {QNetworkReply::InternalServerError, QNetworkReply::InternalServerError, QNetworkReply::InternalServerError},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.error));
        for (const bool networkAvailable : {true, false}) {
            const AlertError error = AlertError::fromNetworkError(c.error, networkAvailable, QStringLiteral("x"));
            // The column is picked by the availability flag, so each row is checked twice, once
            // per state.
            const qint64 expected = networkAvailable ? c.online : c.down;
            EXPECT_EQ(error.code, expected) << "network available: " << networkAvailable;
            // isOfflineFailure must agree with the code fromNetworkError chose, and an offline
            // result replaces the caller's text "x" with the fixed offline description.
            EXPECT_EQ(AlertError::isOfflineFailure(c.error, networkAvailable), expected == offline);
            EXPECT_EQ(error.localizedDescription, expected == offline
                                                      ? QStringLiteral("The Internet connection appears to be offline.")
                                                      : QStringLiteral("x"));
        }
    }
}

// A call with no error at all makes no presenter call, not even a removal, and plays nothing.
TEST_F(ErrorAlertsTest, MissingErrorIsLoggedAndNothingElse)
{
    AppHelpers::showErrorDialog(std::nullopt);
    runQueued();
    EXPECT_TRUE(presenter.calls.isEmpty());
    EXPECT_TRUE(sounds.isEmpty());
    EXPECT_TRUE(logText().contains(QStringLiteral("showErrorDialog() - called without supplying error, ignoring.")));
}

// The repeat filter compares the new message with lastMessage. A repeat is dropped unless
// showEvenIfRepeated is set, and clearing the slot lets the same text through again.
TEST_F(ErrorAlertsTest, RepeatFilter)
{
    const AlertError error = serverError(QStringLiteral("boom"));
    AppHelpers::showErrorDialog(error, 500);
    runQueued();
    AppHelpers::showErrorDialog(error, 500);
    runQueued();
    EXPECT_EQ(presenter.shown.size(), 1u) << "the same message twice in a row shows once";
    // Both sounds come from the first call: Glass, then the toast's Basso. The filtered second
    // call plays neither.
    EXPECT_EQ(sounds, QStringList({QStringLiteral("Glass"), QStringLiteral("Basso")}));

    // The third argument overrides the filter, so the same text appears a second time.
    AppHelpers::showErrorDialog(error, 500, /*showEvenIfRepeated=*/true);
    runQueued();
    EXPECT_EQ(presenter.shown.size(), 2u) << "insisting shows it again";

    lastMessage.reset(); // a new recording began
    AppHelpers::showErrorDialog(error, 500);
    runQueued();
    EXPECT_EQ(presenter.shown.size(), 3u);
}

TEST_F(ErrorAlertsTest, CardFieldsForDismissAndLogOutToasts)
{
    // askNeverShowAgain is what the caller asks for; expectedNeverShowAgain is what the card must
    // show, which the Log Out cases turn off even when it was asked for.
    struct Case {
        const char *name;
        AlertError error;
        bool askNeverShowAgain;
        QString expectedButton;
        bool expectedNeverShowAgain;
        int expectedLogOuts;
    };
    // Only the exact capitalised word "Unauthorized" picks Log Out, whether it is the error text
    // or inside the message. "unauthorized" in lower case gets the dismiss button and keeps the
    // never-show switch.
    const Case cases[] = {
        {"unauthorized server error", serverError(QStringLiteral("Unauthorized")), true, QStringLiteral("Log Out"),
         false, 1},
        {"word inside the message text", serverError(QStringLiteral("e"), QStringLiteral("401 Unauthorized")), false,
         QStringLiteral("Log Out"), false, 1},
        {"lower case only", serverError(QStringLiteral("unauthorized")), true, QStringLiteral("Click here to dismiss"),
         true, 0},
        {"plain failure", AlertError::from(ODLLocalizedError::uploadFailedError), false,
         QStringLiteral("Click here to dismiss"), false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty presenter, an empty last message and zero log-outs, so an
        // earlier case neither filters this one as a repeat nor adds to its count.
        presenter.shown.clear();
        lastMessage.reset();
        logOuts = 0;
        // Status 401 is passed for every case, so the button choice rests on the text alone and
        // not on the code.
        AppHelpers::showErrorDialog(c.error, 401, false, c.askNeverShowAgain);
        runQueued();
        ASSERT_EQ(presenter.shown.size(), 1u);
        const ODLToastRequest &toast = presenter.shown[0];
        EXPECT_EQ(toast.messageText, c.error.localizedDescription);
        EXPECT_EQ(toast.statusCode, std::optional<qint64>(401));
        EXPECT_EQ(toast.tapActionText, std::optional<QString>(c.expectedButton));
        EXPECT_EQ(toast.showNeverShowAgain, c.expectedNeverShowAgain);
        EXPECT_FALSE(toast.messageTitle.has_value());
        EXPECT_FALSE(toast.warningLevel.has_value()) << "red card";
        EXPECT_FALSE(toast.adjustForColorScheme);
        // The card must carry a tap action; running it here shows whether it logs out (one call)
        // or only dismisses (no call).
        ASSERT_TRUE(toast.tapAction);
        toast.tapAction();
        EXPECT_EQ(logOuts, c.expectedLogOuts);
    }
}

// Two sounds are involved. Glass follows the sound setting, while the toast plays Basso whenever
// it shows.
TEST_F(ErrorAlertsTest, SoundsFollowTheSettingAndTheNeverShowList)
{
    soundEnabled = false;
    AppHelpers::showErrorDialog(serverError(QStringLiteral("first")));
    runQueued();
    // With the setting off, only the toast's Basso is heard.
    EXPECT_EQ(sounds, QStringList{QStringLiteral("Basso")}) << "the toast's own sound plays whatever the setting";

    sounds.clear();
    soundEnabled = true;
    // The never-show list holds SHA-256 hex digests of message texts, so the test stores the
    // digest of "second" rather than the text.
    UserDefaults::standard().setList<QString>(QStringLiteral("messagesToNeverShowAgain"),
                                              {*StringUtilities::sha256HexString(QStringLiteral("second"))});
    AppHelpers::showErrorDialog(serverError(QStringLiteral("second")));
    runQueued();
    // A silenced message still plays Glass and is still recorded as the last message. The card
    // still reaches the presenter's shown list, but its Basso is not played.
    EXPECT_EQ(sounds, QStringList{QStringLiteral("Glass")}) << "a silenced message plays no Basso";
    EXPECT_EQ(lastMessage, std::optional<QString>(QStringLiteral("second")));
    EXPECT_EQ(presenter.shown.size(), 1u);
}

// showErrorDialog called off the main thread must not wait for it. The worker is joined before the
// main event loop runs, so a call that blocked on the main thread would never let wait() return.
TEST_F(ErrorAlertsTest, CallFromAnotherThreadReturnsAtOnceAndShowsOnTheMainThread)
{
    std::atomic<bool> returned{false};
    QThread *caller = QThread::create([&] {
        AppHelpers::showErrorDialog(serverError(QStringLiteral("from a worker")));
        returned = true;
    });
    caller->start();
    caller->wait();
    delete caller;
    EXPECT_TRUE(returned);
    // The work is queued to the main thread and only runQueued delivers it.
    EXPECT_TRUE(presenter.shown.empty()) << "nothing is shown before the main thread's event loop runs";
    runQueued();
    EXPECT_EQ(presenter.shown.size(), 1u);
}

// Hooks carrying only a presenter leave the alerts to keep the last message themselves, so two
// identical calls still yield one card.
TEST_F(ErrorAlertsTest, WithoutHooksTheLastMessageIsKeptByTheAlerts)
{
    AlertHooks hooks;
    hooks.toastPresenter = [this]() -> ToastPresenter * { return &presenter; };
    AppHelpers::installAlertHooks(std::move(hooks));
    AppHelpers::showErrorDialog(serverError(QStringLiteral("kept")));
    AppHelpers::showErrorDialog(serverError(QStringLiteral("kept")));
    runQueued();
    EXPECT_EQ(presenter.shown.size(), 1u);
}

TEST_F(ErrorAlertsTest, DiagnosticTextHoldsBothServerTexts)
{
    const AlertError error = serverError(QStringLiteral("Unauthorized"), QStringLiteral("Token expired"));
    // The server's message wins as the user-facing text, while the debug description keeps both
    // strings for diagnosis.
    EXPECT_EQ(error.localizedDescription, QStringLiteral("Token expired"));
    EXPECT_TRUE(error.debugDescription.contains(QStringLiteral("Unauthorized")));
    EXPECT_TRUE(error.debugDescription.contains(QStringLiteral("Token expired")));
    // A localized error from the app's own list gets a non-negative code.
    EXPECT_GE(AlertError::from(ODLLocalizedError::microphoneLowVolumeError).code, 0);
}
