/*
 * Tests the balancer list manager in isolation. The fixture clears its own settings and injects
 * three things: a clock the test advances, a refresh function that records its caller and installs
 * the chosen reply at once unless an error is set, and a network-availability switch. endpoint()
 * and untried() wrap the callback-style selection calls and expect the callback to have run before
 * they return. The cases cover filtering and storing the backend list, parsing stored text,
 * selection order with offline and skipped servers, a refresh when no server is left, staleness at
 * 300 seconds and when initialization refreshes.
 */
#include "transcription/BalancingManager.h"

#include "core/UserDefaults.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

QJsonObject server(const QString &name)
{
    return QJsonObject{{QStringLiteral("uuid"), QStringLiteral("uuid-") + name},
                       {QStringLiteral("name"), name},
                       {QStringLiteral("url"), QStringLiteral("https://") + name + QStringLiteral(".example")}};
}

// A manager on its own settings, with a clock the test moves and a refresh that answers at once
// with the list the test chose (or leaves it alone).
class BalancingManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Clears values stored by earlier cases, such as a saved balancer list, before the manager
        // reads its settings.
        m_defaults.clear();
        m_manager = std::make_unique<BalancingManager>(m_defaults);
        m_manager->setClock([this] { return m_now; });
        m_manager->setRefreshFunction(
            [this](const QString &caller, bool ignoreDebounceTime, BalancingManager::RefreshDone done) {
                m_refreshCallers.append(caller);
                // Every refresh these cases trigger is expected to bypass the debounce time.
                EXPECT_TRUE(ignoreDebounceTime);
                // A set error keeps the reply from being installed, so a failed refresh leaves the
                // list as it was.
                if (m_refreshReply && !m_refreshError)
                    m_manager->setBalancersFromBackend(*m_refreshReply);
                if (done)
                    done(m_refreshError);
            });
        m_manager->setInternetAvailableFunction([this] { return m_online; });
    }

    BackendBalancerPtr endpoint(const BackendBalancerPtr &skip = nullptr)
    {
        BackendBalancerPtr result;
        bool called = false;
        // The stub refresh answers at once, so a selection completes before getEndpoint returns;
        // an answer left pending would leave called false.
        m_manager->getEndpoint(skip, [&](BackendBalancerPtr record) {
            called = true;
            result = std::move(record);
        });
        EXPECT_TRUE(called);
        return result;
    }

    BackendBalancerPtr untried(const QSet<QString> &tried)
    {
        BackendBalancerPtr result;
        bool called = false;
        m_manager->getUntriedEndpoint(tried, [&](BackendBalancerPtr record) {
            called = true;
            result = std::move(record);
        });
        EXPECT_TRUE(called);
        return result;
    }

    UserDefaults m_defaults{QStringLiteral("OrdellaTest"), QStringLiteral("Balancing")};
    std::unique_ptr<BalancingManager> m_manager;
    QDateTime m_now = QDateTime(QDate(2026, 12, 14), QTime(10, 0), Qt::UTC);
    QStringList m_refreshCallers;
    std::optional<QJsonArray> m_refreshReply;
    std::optional<QString> m_refreshError;
    bool m_online = true;
};

TEST_F(BalancingManagerTest, TheBackendListIsFilteredStoredAndSurvivesARestartAllOnline)
{
    // The element whose uuid is a number and the plain string are dropped, leaving a and b in
    // their order.
    m_manager->setBalancersFromBackend(
        QJsonArray{server(QStringLiteral("a")),
                   QJsonObject{{QStringLiteral("uuid"), 5}, {QStringLiteral("name"), QStringLiteral("x")}},
                   QStringLiteral("not an object"), server(QStringLiteral("b"))});
    ASSERT_EQ(m_manager->balancers().size(), 2);
    // The offline flag set on the live record is not part of what a new manager reads back: the
    // restarted one sees a online.
    m_manager->balancers()[0]->isOnline = false;

    BalancingManager restarted(m_defaults);
    ASSERT_EQ(restarted.balancers().size(), 2);
    EXPECT_EQ(restarted.balancers()[0]->name, QStringLiteral("a"));
    EXPECT_EQ(restarted.balancers()[1]->url, QStringLiteral("https://b.example"));
    EXPECT_TRUE(restarted.balancers()[0]->isOnline);
}

// A list with one incomplete record (no url) yields no records at all rather than the valid one,
// and an object or non-JSON text yields none.
TEST_F(BalancingManagerTest, StoredTextIsReadAsARecordListOrNotAtAll)
{
    const struct {
        const char *text;
        int count;
    } cases[] = {
        {R"([{"uuid":"1","name":"a","url":"https://a"}])", 1},
        {R"([{"uuid":"1","name":"a","url":"https://a","isOnline":false}])", 1},
        {R"([{"uuid":"1","name":"a","url":"https://a"},{"uuid":"2","name":"b"}])", 0},
        {R"({"uuid":"1"})", 0},
        {"not json", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        m_defaults.setValue(QStringLiteral("balancers"), QString::fromUtf8(c.text));
        BalancingManager manager(m_defaults);
        EXPECT_EQ(manager.balancers().size(), c.count);
        if (c.count == 1) {
            // Of the texts with one record, only the one with "isOnline":false expects the record
            // offline.
            EXPECT_EQ(manager.balancers()[0]->isOnline, !QByteArray(c.text).contains("false"));
        }
    }
}

TEST_F(BalancingManagerTest, SelectionSkipsOfflineAndSkippedServersInListOrder)
{
    m_manager->setBalancersFromBackend(QJsonArray{server(QStringLiteral("a")), server(QStringLiteral("b"))});
    const BackendBalancerPtr a = m_manager->balancers()[0];
    EXPECT_EQ(endpoint()->name, QStringLiteral("a"));
    EXPECT_EQ(endpoint(a)->name, QStringLiteral("b"));
    a->isOnline = false;
    EXPECT_EQ(endpoint()->name, QStringLiteral("b"));
    // Puts a back online and, as the next check shows, marks the last transcription as having had
    // an error.
    m_manager->resetAllServersToOnline();
    EXPECT_TRUE(m_manager->lastTranscriptionHadError());
    EXPECT_EQ(endpoint()->name, QStringLiteral("a"));
    // Online servers were always left, so none of these selections refreshed.
    EXPECT_TRUE(m_refreshCallers.isEmpty());
}

TEST_F(BalancingManagerTest, NoServerLeftRefreshesOnceThenChoosesWithoutSkipping)
{
    m_manager->setBalancersFromBackend(QJsonArray{server(QStringLiteral("a")), server(QStringLiteral("b"))});
    const BackendBalancerPtr a = m_manager->balancers()[0];
    m_manager->balancers()[1]->isOnline = false;
    m_refreshReply = QJsonArray{server(QStringLiteral("a")), server(QStringLiteral("b"))};
    // With b offline and a skipped, nothing is left, so one refresh runs; its reply brings both
    // servers back online and the choice ignores the skip, giving a.
    EXPECT_EQ(endpoint(a)->name, QStringLiteral("a"));
    EXPECT_EQ(m_refreshCallers, QStringList{QStringLiteral("BalanceManager.getEndpoint()")});

    // An empty reply: none, and no second refresh by the same call.
    m_refreshCallers.clear();
    m_refreshReply = QJsonArray{};
    // An empty list and an empty reply: a single refresh, then no server.
    m_manager->setBalancers({});
    EXPECT_EQ(endpoint(), nullptr);
    EXPECT_EQ(m_refreshCallers.size(), 1);
}

// A refresh that fails leaves nothing to choose from: the skipped server is not handed back.
TEST_F(BalancingManagerTest, AFailedRefreshAnswersNone)
{
    m_manager->setBalancersFromBackend(QJsonArray{server(QStringLiteral("a")), server(QStringLiteral("b"))});
    const BackendBalancerPtr a = m_manager->balancers()[0];
    m_manager->balancers()[1]->isOnline = false;
    m_refreshReply = QJsonArray{server(QStringLiteral("a")), server(QStringLiteral("b"))};
    m_refreshError = QStringLiteral("The Internet connection appears to be offline.");
    // Each call that finds nothing runs its own refresh, and the failed refresh answers none: two
    // refreshes in all.
    EXPECT_EQ(endpoint(a), nullptr);
    EXPECT_EQ(untried({a->uuid}), nullptr);
    EXPECT_EQ(m_refreshCallers.size(), 2);
}

// Servers a request tried stay passed over, also after a refresh replaced the list with new records.
TEST_F(BalancingManagerTest, TriedServersArePassedOverAcrossAListReplacement)
{
    const QJsonArray abc{server(QStringLiteral("a")), server(QStringLiteral("b")), server(QStringLiteral("c"))};
    m_manager->setBalancersFromBackend(abc);
    const QSet<QString> ab{QStringLiteral("uuid-a"), QStringLiteral("uuid-b")};
    EXPECT_EQ(untried({})->name, QStringLiteral("a"));
    EXPECT_EQ(untried(ab)->name, QStringLiteral("c"));
    m_manager->balancers()[2]->isOnline = false;
    m_refreshReply = abc;
    // The refresh made new records and c is online again; tried servers are matched by uuid, so a
    // and b are still passed over.
    EXPECT_EQ(untried(ab)->name, QStringLiteral("c")); // the refreshed c is online again
    ASSERT_EQ(m_refreshCallers.size(), 1);

    // Every server tried: the refresh brings no new one, so none.
    QSet<QString> all = ab;
    all.insert(QStringLiteral("uuid-c"));
    EXPECT_EQ(untried(all), nullptr);
    EXPECT_EQ(m_refreshCallers.size(), 2);
    // A server the refresh adds is still a candidate.
    m_refreshReply = QJsonArray{server(QStringLiteral("a")), server(QStringLiteral("d"))};
    // d's uuid is not in the tried set, so the server the refresh adds is chosen.
    EXPECT_EQ(untried(all)->name, QStringLiteral("d"));
}

TEST_F(BalancingManagerTest, AStaleListIsRefreshedInTheBackgroundButNeverWithoutNetwork)
{
    m_manager->setBalancersFromBackend(QJsonArray{server(QStringLiteral("a"))});
    // At 299 s the list is still fresh; 1 s more makes it stale.
    m_now = m_now.addSecs(299);
    EXPECT_EQ(endpoint()->name, QStringLiteral("a"));
    EXPECT_TRUE(m_refreshCallers.isEmpty());
    m_now = m_now.addSecs(1);
    m_online = false;
    // With the list stale and the network down, no server is answered and no refresh runs, though
    // a is online.
    EXPECT_EQ(endpoint(), nullptr);
    EXPECT_TRUE(m_refreshCallers.isEmpty());
    m_online = true;
    EXPECT_EQ(endpoint()->name, QStringLiteral("a"));
    // Back online, the stale list is refreshed and a is still answered.
    EXPECT_EQ(m_refreshCallers, QStringList{QStringLiteral("BalancingManager.getEndpoint()")});
}

TEST_F(BalancingManagerTest, InitializationRefreshesWhenNeverDoneAfterAFailureOrAfterFiveMinutes)
{
    // done is expected to be called whether or not a refresh runs; the lambda returns how many
    // refreshes this call made.
    auto initialize = [this] {
        m_refreshCallers.clear();
        bool done = false;
        m_manager->initializeIfNeeded(QStringLiteral("Test"), false, [&] { done = true; });
        EXPECT_TRUE(done);
        return m_refreshCallers.size();
    };
    EXPECT_EQ(initialize(), 1);
    EXPECT_EQ(m_refreshCallers[0], QStringLiteral("BalancingManager.initializeIfNeeded(Test)"));
    m_now = m_now.addSecs(299);
    EXPECT_EQ(initialize(), 0);
    m_now = m_now.addSecs(1);
    EXPECT_EQ(initialize(), 1);
    // The error flag set here makes the next initialization refresh even though the list is fresh,
    // and that refresh clears the flag, so the call after it refreshes nothing.
    m_manager->resetAllServersToOnline();
    EXPECT_EQ(initialize(), 1);
    EXPECT_FALSE(m_manager->lastTranscriptionHadError());
    EXPECT_EQ(initialize(), 0);
}

} // namespace
