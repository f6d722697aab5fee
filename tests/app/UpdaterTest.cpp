/*
 * Tests the update feed reader and the updater together. AppcastFeed is checked on its own:
 * parsing RSS into items or an error string, choosing a newer release, and the address rule.
 * SoftwareUpdater and UpdaterDelegate then run against FeedServer, a loopback HTTP server giving
 * one canned reply per request. The fixture wires the delegate's host callbacks to fields, so a
 * test steers the application's state through status and tutorialKey and reads toasts, offers,
 * opened pages and background check requests.
 */
#include "app/AppcastFeed.h"
#include "app/SoftwareUpdater.h"
#include "app/UpdaterDelegate.h"
#include "core/AppConstants.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Builds a feed whose channel link is a fixed download page; an item with an empty link gets no
// <link> element, which is how the fallback to the channel page is tested.
QByteArray feed(const QList<std::pair<QString, QString>> &versionsAndLinks)
{
    QByteArray xml = R"(<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0" xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle">
<channel><title>Ordella</title><link>https://ordella.app/download</link>
)";
    for (const auto &[version, link] : versionsAndLinks) {
        xml += "<item><title>Ordella " + version.toUtf8() + "</title>";
        if (!link.isEmpty())
            xml += "<link>" + link.toUtf8() + "</link>";
        xml += "<sparkle:version>" + version.toUtf8() + "</sparkle:version>";
        xml += "<sparkle:shortVersionString>" + version.toUtf8() + "</sparkle:shortVersionString>";
        xml += "<enclosure url=\"https://ordella.app/Ordella-" + version.toUtf8() + ".tar.gz\" length=\"1\"/></item>\n";
    }
    xml += "</channel></rss>\n";
    return xml;
}

TEST(AppcastFeedTest, ReadsReleasesWithTheirVersionsAndPages)
{
    const auto parsed = AppcastFeed::parse(feed(
        {{QStringLiteral("1.2.0"), QStringLiteral("https://ordella.app/1.2")}, {QStringLiteral("1.1.0"), QString()}}));
    // parse answers with either the item list or an error message, so a null get_if means parsing
    // failed.
    const auto *items = std::get_if<QList<AppcastItem>>(&parsed);
    ASSERT_NE(items, nullptr);
    ASSERT_EQ(items->size(), 2);
    EXPECT_EQ(items->at(0).displayVersion, QStringLiteral("1.2.0"));
    EXPECT_EQ(items->at(0).downloadPage, QUrl(QStringLiteral("https://ordella.app/1.2")));
    // Without its own link a release points at the channel's page.
    EXPECT_EQ(items->at(1).downloadPage, QUrl(QStringLiteral("https://ordella.app/download")));
}

TEST(AppcastFeedTest, VersionsOnTheEnclosureAreRead)
{
    const QByteArray xml = R"(<rss xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle"><channel>
<item><enclosure url="https://x/y" sparkle:version="42" sparkle:shortVersionString="2.0"/></item></channel></rss>)";
    const auto parsed = AppcastFeed::parse(xml);
    const auto *items = std::get_if<QList<AppcastItem>>(&parsed);
    ASSERT_NE(items, nullptr);
    ASSERT_EQ(items->size(), 1);
    EXPECT_EQ(items->at(0).version, QStringLiteral("42"));
    EXPECT_EQ(items->at(0).displayVersion, QStringLiteral("2.0"));
}

TEST(AppcastFeedTest, RejectsWhatIsNoFeed)
{
    // An HTML page, an unclosed feed, empty input and plain text each give the error string.
    for (const QByteArray &bad : {QByteArray("<html><body>502</body></html>"), QByteArray("<rss><channel><item>"),
                                  QByteArray(), QByteArray("not xml at all")}) {
        EXPECT_TRUE(std::holds_alternative<QString>(AppcastFeed::parse(bad))) << bad.toStdString();
    }
}

TEST(AppcastFeedTest, OffersOnlyANewerRelease)
{
    // Only the third field, the display version, is filled; "garbage" checks that an unreadable
    // version is never offered.
    const QList<AppcastItem> items{
        {QString(), QString(), QStringLiteral("1.0.1"), {}},
        {QString(), QString(), QStringLiteral("1.10"), {}},
        {QString(), QString(), QStringLiteral("1.9.9"), {}},
        {QString(), QString(), QStringLiteral("garbage"), {}},
    };
    struct Case {
        QString current;
        std::optional<QString> offered;
    };
    // Versions compare number by number, with missing parts as zero. Against 1.0.0 the largest is
    // 1.10 (10 > 9, so above 1.9.9); 1.10.0 equals 1.10, so nothing is offered; 2.0 is newer than
    // all.
    const Case cases[] = {
        {QStringLiteral("1.0.0"), QStringLiteral("1.10")},
        {QStringLiteral("1.10.0"), std::nullopt}, // the same release written longer
        {QStringLiteral("2.0"), std::nullopt},
    };
    for (const Case &c : cases) {
        const auto best = AppcastFeed::bestUpdate(items, c.current);
        EXPECT_EQ(best ? std::optional<QString>(best->displayVersion) : std::nullopt, c.offered)
            << c.current.toStdString();
    }
}

TEST(AppcastFeedTest, OnlySecureOrLocalAddressesAreUsed)
{
    // https is allowed for any host and http only for loopback hosts; every other scheme is
    // refused.
    const std::pair<const char *, bool> cases[] = {
        {"https://ordella.app/appcast.xml", true},
        {"http://127.0.0.1:8080/appcast.xml", true},
        {"http://localhost/appcast.xml", true},
        {"http://[::1]/appcast.xml", true},
        {"http://ordella.app/appcast.xml", false},
        {"file:///tmp/appcast.xml", false},
        {"ftp://ordella.app/x", false},
        {"javascript:alert(1)", false},
    };
    for (const auto &[url, allowed] : cases)
        EXPECT_EQ(AppcastFeed::isAllowedUrl(QUrl(QString::fromLatin1(url))), allowed) << url;
}

// A one-page HTTP server on the loopback interface.
class FeedServer : public QTcpServer {
public:
    explicit FeedServer(QByteArray body, QByteArray status = "200 OK")
        : m_body(std::move(body)), m_status(std::move(status))
    {
        // Listening without a port lets the system pick a free one, which url() reads back.
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    m_request += socket->readAll();
                    // A request can arrive in several pieces, so nothing is answered until the
                    // blank line ending the headers has been read.
                    if (!m_request.contains("\r\n\r\n"))
                        return;
                    // requests counts answered requests; tests use it to know the updater's fetch
                    // reached the server.
                    ++requests;
                    socket->write("HTTP/1.1 " + m_status + "\r\nContent-Type: application/xml\r\nContent-Length: " +
                                  QByteArray::number(m_body.size()) + "\r\nConnection: close\r\n\r\n" + m_body);
                    socket->disconnectFromHost();
                    m_request.clear();
                });
                // Each socket deletes itself once the client has disconnected.
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/appcast.xml").arg(serverPort())); }
    int requests = 0;

private:
    QByteArray m_body;
    QByteArray m_status;
    QByteArray m_request;
};

class UpdaterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UpdaterDelegate::Host host;
        // The lambdas read status and tutorialKey at each call, so changing them during a test
        // changes what the delegate sees next.
        host.appStatus = [this] { return status; };
        host.tutorialWindowIsKey = [this] { return tutorialKey; };
        host.showToast = [this](const QString &message) { toasts.append(message); };
        host.presentOffer = [this](const UpdaterDelegate::Offer &offer) { offers.append(offer); };
        host.checkForUpdatesInBackground = [this] { ++backgroundChecks; };
        delegate.setHost(std::move(host));
    }

    std::unique_ptr<SoftwareUpdater> updaterFor(const FeedServer &server)
    {
        // The running version is 1.0.0, so only a newer feed item is offered.
        auto updater = std::make_unique<SoftwareUpdater>(server.url(), QStringLiteral("1.0.0"), delegate);
        // Opened pages are recorded instead of launched; returning true reports the opening as
        // successful.
        updater->setUrlOpener([this](const QUrl &url) {
            opened.append(url);
            return true;
        });
        // The delegate keeps a raw pointer, so the caller must keep the returned updater alive
        // while the delegate may use it.
        delegate.setUpdater(updater.get());
        return updater;
    }

    UpdaterDelegate delegate;
    // nullopt plays having no application, which postpones background offers.
    std::optional<AppActivity> status = AppActivity::idle;
    bool tutorialKey = false;
    QStringList toasts;
    QList<UpdaterDelegate::Offer> offers;
    QList<QUrl> opened;
    int backgroundChecks = 0;
};

TEST_F(UpdaterTest, UserCheckWithANewerReleaseOffersItsDownloadPage)
{
    FeedServer server(feed({{QStringLiteral("1.3.0"), QStringLiteral("https://ordella.app/releases/1.3.0")}}));
    auto updater = updaterFor(server);
    delegate.setUserDidClickCheckForUpdateButton(true);
    delegate.reloadUpdateDialog();
    // The feed is fetched asynchronously, so the offer is awaited with the event loop running.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !offers.isEmpty(); }, 5000));
    EXPECT_TRUE(delegate.didFinishLoading());
    const UpdaterDelegate::Offer &offer = offers.first();
    EXPECT_EQ(offer.messageText, QStringLiteral("A new version of Ordella is available!"));
    EXPECT_TRUE(offer.informativeText.startsWith(QStringLiteral("Ordella 1.3.0 is now available, you have ")));
    EXPECT_TRUE(delegate.showingUpdateAlert());

    // A second offer while the dialog is open shows nothing more.
    delegate.reloadUpdateDialog();
    // While the alert is showing, the reload above presents nothing, so the count stays at one.
    EXPECT_EQ(offers.size(), 1);

    // Accepting opens the item's own download page, hides the alert and clears the user flag
    // without any toast.
    offer.accept();
    EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("https://ordella.app/releases/1.3.0"))});
    EXPECT_FALSE(delegate.showingUpdateAlert());
    EXPECT_FALSE(delegate.userDidClickCheckForUpdateButton());
    EXPECT_TRUE(toasts.isEmpty());
}

TEST_F(UpdaterTest, UserCheckWithTheSameVersionSaysNoUpdatesFound)
{
    FeedServer server(feed({{QStringLiteral("1.0.0"), QString()}}));
    auto updater = updaterFor(server);
    delegate.setUserDidClickCheckForUpdateButton(true);
    delegate.reloadUpdateDialog();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !toasts.isEmpty(); }, 5000));
    EXPECT_EQ(toasts,
              QStringList{QStringLiteral("No updates found!\n\nYou are currently running the latest version of ") +
                          AppConstants::appName() + u'!'});
    EXPECT_FALSE(delegate.userDidClickCheckForUpdateButton());
    EXPECT_TRUE(offers.isEmpty());
}

TEST_F(UpdaterTest, BackgroundCheckThatFindsNothingIsSilent)
{
    FeedServer server(feed({}));
    auto updater = updaterFor(server);
    updater->checkForUpdatesInBackground();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests == 1 && !updater->sessionInProgress(); }, 5000));
    QCoreApplication::processEvents();
    EXPECT_TRUE(toasts.isEmpty());
    EXPECT_TRUE(offers.isEmpty());
}

// A check that never read a feed says it failed, with the reason; it never claims "No updates found!".
TEST_F(UpdaterTest, AFailingFeedIsAFailedCheck)
{
    struct Case {
        const char *name;
        QByteArray body;
        QByteArray status;
        QString reasonPart;
    };
    // The reason parts are an HTTP status text, nothing for a 200 page that is no feed (an empty
    // part is contained in every string), and the size limit for 5 MB, which is over 4 MB.
    const Case cases[] = {
        {"HTTP error", QByteArray("<html>oops</html>"), "500 Internal Server Error", QStringLiteral("Internal")},
        {"not a feed", QByteArray("<html>a captive portal</html>"), "200 OK", QString()},
        {"oversized", QByteArray(5 * 1024 * 1024, 'x'), "200 OK", QStringLiteral("larger than 4 MB")},
    };
    for (const Case &c : cases) {
        // Each case runs once as a user check and once in the background; only the user check may
        // show a toast.
        for (const bool userAsked : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (userAsked ? " (user asked)" : " (background)"));
            // toasts is cleared for each round; offers is not, but it must stay empty in every
            // round anyway.
            toasts.clear();
            FeedServer server(c.body, c.status);
            auto updater = updaterFor(server);
            delegate.setUserDidClickCheckForUpdateButton(userAsked);
            if (userAsked)
                updater->checkForUpdates();
            else
                updater->checkForUpdatesInBackground();
            // Waiting for both the served request and the end of the session, then processing
            // pending events, lets queued reports arrive before the checks.
            ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests == 1 && !updater->sessionInProgress(); }, 5000));
            QCoreApplication::processEvents();
            if (userAsked) {
                ASSERT_EQ(toasts.size(), 1);
                EXPECT_TRUE(toasts.first().startsWith(QStringLiteral("The check for updates failed: ")))
                    << toasts.first().toStdString();
                EXPECT_TRUE(toasts.first().contains(c.reasonPart)) << toasts.first().toStdString();
                // A failed check never reports the text used when no update exists.
                EXPECT_FALSE(toasts.first().contains(AppConstants::localizedNoUpdatesFound()));
            } else {
                EXPECT_TRUE(toasts.isEmpty());
            }
            EXPECT_FALSE(delegate.userDidClickCheckForUpdateButton());
            EXPECT_FALSE(delegate.didFinishLoading());
            EXPECT_TRUE(offers.isEmpty());
        }
    }
}

TEST_F(UpdaterTest, AnUnreachableFeedIsAFailedCheck)
{
    // A probe server takes a free loopback port and is destroyed at the end of its block, so
    // nothing listens on closedPort afterwards.
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        closedPort = probe.serverPort();
    }
    SoftwareUpdater updater(QUrl(QStringLiteral("http://127.0.0.1:%1/appcast.xml").arg(closedPort)),
                            QStringLiteral("1.0.0"), delegate);
    delegate.setUserDidClickCheckForUpdateButton(true);
    updater.checkForUpdates();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !toasts.isEmpty(); }, 5000));
    EXPECT_TRUE(toasts.first().startsWith(QStringLiteral("The check for updates failed: ")))
        << toasts.first().toStdString();
}

// "Check for Update" while a background offer is open: that dialog answers the click, and after its
// "Not now" the reload an hour later waits for an idle moment again.
TEST_F(UpdaterTest, AUserCheckDuringABackgroundOfferLeavesNoUserFlagBehind)
{
    FeedServer server(feed({{QStringLiteral("2.0.0"), QString()}}));
    auto updater = updaterFor(server);
    updater->checkForUpdatesInBackground();
    ASSERT_TRUE(QTest::qWaitFor([&] { return offers.size() == 1; }, 5000));

    delegate.setUserDidClickCheckForUpdateButton(true);
    delegate.reloadUpdateDialog();
    // The open background offer answers the click, so the reload presents no second offer.
    EXPECT_EQ(offers.size(), 1);
    offers.first().decline();
    // Declining clears the user flag the click had set.
    EXPECT_FALSE(delegate.userDidClickCheckForUpdateButton());

    // The later reload during a dictation is postponed, not shown.
    status = AppActivity::recording;
    // With the application recording, this reload is postponed and presents nothing.
    delegate.reloadUpdateDialog();
    EXPECT_EQ(offers.size(), 1);
}

TEST_F(UpdaterTest, BackgroundOfferWaitsForAnIdleApplication)
{
    FeedServer server(feed({{QStringLiteral("2.0.0"), QString()}}));
    auto updater = updaterFor(server);
    status = AppActivity::recording;
    updater->checkForUpdatesInBackground();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests == 1 && !updater->sessionInProgress(); }, 5000));
    // The check finished while recording, so the offer is stored rather than presented.
    EXPECT_TRUE(offers.isEmpty()); // busy: postponed by 6 s

    // The postponed reload offers the stored release once the application is idle (the tutorial not in use).
    status = AppActivity::idle;
    tutorialKey = true;
    // A key tutorial window also counts as busy, so this reload presents nothing.
    delegate.reloadUpdateDialog();
    EXPECT_TRUE(offers.isEmpty());
    tutorialKey = false;
    delegate.reloadUpdateDialog();
    ASSERT_EQ(offers.size(), 1);
    EXPECT_EQ(server.requests, 1); // the stored offer, no new check

    // "Not now" keeps the offer for later and opens nothing.
    offers.first().decline();
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_FALSE(delegate.showingUpdateAlert());
}

TEST_F(UpdaterTest, WithoutAnApplicationTheOfferIsPostponed)
{
    FeedServer server(feed({{QStringLiteral("2.0.0"), QString()}}));
    auto updater = updaterFor(server);
    status = std::nullopt;
    updater->checkForUpdatesInBackground();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests == 1 && !updater->sessionInProgress(); }, 5000));
    // With no application status, the background offer is held back just as when busy.
    EXPECT_TRUE(offers.isEmpty());
}

TEST_F(UpdaterTest, AnOversizedFeedIsNotReadToTheEnd)
{
    // A 6 MB body, over the 4 MB limit, must end in a toast and no loaded feed; the wait allows 10
    // s for the larger transfer.
    FeedServer server(QByteArray(6 * 1024 * 1024, 'x'));
    auto updater = updaterFor(server);
    delegate.setUserDidClickCheckForUpdateButton(true);
    updater->checkForUpdates();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !toasts.isEmpty(); }, 10000));
    EXPECT_TRUE(offers.isEmpty());
    EXPECT_FALSE(delegate.didFinishLoading());
}

TEST_F(UpdaterTest, InsecureFeedIsRefused)
{
    // Plain http to a host that is not loopback fails the address rule, so a toast comes and no
    // session is left in progress.
    SoftwareUpdater updater(QUrl(QStringLiteral("http://ordella.app/appcast.xml")), QStringLiteral("1.0.0"), delegate);
    delegate.setUserDidClickCheckForUpdateButton(true);
    updater.checkForUpdates();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !toasts.isEmpty(); }, 2000));
    EXPECT_FALSE(updater.sessionInProgress());
}

TEST_F(UpdaterTest, ReloadWithoutAStoredOfferStartsABackgroundCheck)
{
    // With no stored offer, reloading asks the host for a background check instead of presenting
    // anything.
    delegate.reloadUpdateDialog();
    EXPECT_EQ(backgroundChecks, 1);
}

} // namespace
