#include "AccountTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSignalSpy>

namespace {

const QString kKey = QString::fromLatin1(AccountTokenStore::kSecretKey);
const QString kLegacy = QString::fromLatin1(AccountTokenStore::kLegacyTokenDefault);
const QString kInKeyring = QString::fromLatin1(AccountTokenStore::kTokenInKeyringDefault);

struct TokenRig {
    FakeSecretStore *secrets;
    std::unique_ptr<AccountTokenStore> tokens;

    TokenRig()
    {
        auto store = std::make_unique<FakeSecretStore>();
        secrets = store.get();
        tokens = std::make_unique<AccountTokenStore>(std::move(store), accountDefaults());
    }
    void settle() { QTest::qWait(20); }
    // A token an earlier run of this store wrote.
    void storeToken(const QString &token)
    {
        secrets->items.insert(kKey, token);
        accountDefaults().setValue(kInKeyring, true);
    }
};

class AccountTokenStoreTest : public ::testing::Test {
protected:
    void SetUp() override { accountDefaults().clear(); }
};

// The settings file in the clear, as it is on disk.
QByteArray settingsFileText()
{
    accountDefaults().sync();
    QSettings settings(QStringLiteral("OrdellaTest"), QStringLiteral("Account"));
    QFile file(settings.fileName());
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

} // namespace

TEST_F(AccountTokenStoreTest, LoadsOnceAndAnswersFromMemory)
{
    TokenRig rig;
    rig.storeToken(QStringLiteral("stored-token"));
    rig.secrets->holdReads = true;
    rig.tokens->load();
    rig.tokens->load();
    EXPECT_FALSE(rig.tokens->isLoaded());
    EXPECT_EQ(rig.tokens->getToken(), std::nullopt);
    bool ran = false;
    QObject context;
    rig.tokens->whenLoaded(&context, [&] { ran = true; });
    rig.secrets->releaseReads();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ran; }, 2000));
    EXPECT_EQ(rig.tokens->getToken(), QStringLiteral("stored-token"));
    EXPECT_EQ(rig.secrets->operations, QStringList{QStringLiteral("read accountToken")});
}

TEST_F(AccountTokenStoreTest, SetAndDeleteWriteThroughInOrderAndASlowFirstReadNeverOverwritesThem)
{
    TokenRig rig;
    rig.storeToken(QStringLiteral("old"));
    rig.secrets->holdReads = true;
    rig.tokens->load();
    rig.tokens->setToken(QStringLiteral("new"));
    EXPECT_EQ(rig.tokens->getToken(), QStringLiteral("new"));
    rig.secrets->releaseReads();
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.secrets->operations.size() == 2; }, 2000));
    rig.settle();
    EXPECT_EQ(rig.tokens->getToken(), QStringLiteral("new"));
    EXPECT_EQ(rig.secrets->items.value(kKey), QStringLiteral("new"));

    rig.tokens->setToken(QStringLiteral("newer"));
    rig.tokens->deleteToken();
    EXPECT_EQ(rig.tokens->getToken(), std::nullopt);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.secrets->operations.size() == 4; }, 2000));
    EXPECT_EQ(rig.secrets->operations.mid(2), (QStringList{"write accountToken", "delete accountToken"}));
    EXPECT_FALSE(rig.secrets->items.contains(kKey));
}

TEST_F(AccountTokenStoreTest, TheSameTokenAgainIsNotRewritten)
{
    TokenRig rig;
    rig.storeToken(QStringLiteral("same"));
    rig.tokens->load();
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.tokens->isLoaded(); }, 2000));
    rig.settle();
    rig.tokens->setToken(QStringLiteral("same"));
    rig.settle();
    EXPECT_EQ(rig.secrets->operations, QStringList{QStringLiteral("read accountToken")});
}

TEST_F(AccountTokenStoreTest, TokenLeftInTheSettingsMovesIntoTheKeyring)
{
    accountDefaults().setValue(kLegacy, QStringLiteral("legacy-token"));
    {
        TokenRig rig;
        rig.tokens->load();
        EXPECT_EQ(rig.tokens->getToken(), QStringLiteral("legacy-token"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !accountDefaults().contains(kLegacy); }, 2000));
        EXPECT_EQ(rig.secrets->items.value(kKey), QStringLiteral("legacy-token"));
        EXPECT_FALSE(settingsFileText().contains("legacy-token"));
    }
    // The next start reads the keyring only.
    TokenRig next;
    next.tokens->load();
    EXPECT_FALSE(accountDefaults().contains(kLegacy));
}

TEST_F(AccountTokenStoreTest, WithoutASecretServiceTheTokenLivesInMemoryAndTheUserIsToldOnce)
{
    TokenRig rig;
    rig.secrets->available = false;
    QSignalSpy told(rig.tokens.get(), &AccountTokenStore::secretStorageUnavailable);
    rig.tokens->load();
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.tokens->isLoaded(); }, 2000));
    rig.tokens->setToken(QStringLiteral("memory-token"));
    rig.tokens->setToken(QStringLiteral("memory-token-2"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.secrets->operations.size() == 2; }, 2000));
    rig.settle();
    EXPECT_EQ(rig.tokens->getToken(), QStringLiteral("memory-token-2"));
    EXPECT_TRUE(rig.tokens->isMemoryOnly());
    EXPECT_EQ(told.count(), 1);
    const QByteArray settings = settingsFileText();
    EXPECT_FALSE(settings.contains("memory-token"));
    EXPECT_FALSE(accountDefaults().contains(kLegacy));
    EXPECT_FALSE(accountDefaults().contains(kInKeyring));
}

// Until a token was written, the keyring is neither read nor cleared by the store itself; once written it is read at
// the next start, and a logout that removed it leaves the next start without a read again.
TEST_F(AccountTokenStoreTest, TheKeyringIsUsedOnlyOnceATokenWasStored)
{
    {
        TokenRig rig;
        rig.secrets->items.insert(kKey, QStringLiteral("foreign")); // not written by this store
        rig.tokens->load();
        EXPECT_TRUE(rig.tokens->isLoaded());
        EXPECT_EQ(rig.tokens->getToken(), std::nullopt);
        // A refresh that hands out no token (a logout deletes whatever the mark says, below).
        rig.tokens->setToken(QString());
        rig.settle();
        EXPECT_TRUE(rig.secrets->operations.isEmpty());
        EXPECT_TRUE(rig.secrets->items.contains(kKey));

        rig.tokens->setToken(QStringLiteral("fresh"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return accountDefaults().boolValue(kInKeyring); }, 2000));
    }
    {
        TokenRig rig;
        rig.secrets->items.insert(kKey, QStringLiteral("fresh"));
        rig.tokens->load();
        ASSERT_TRUE(QTest::qWaitFor([&] { return rig.tokens->getToken() == QStringLiteral("fresh"); }, 2000));
        rig.tokens->deleteToken();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !accountDefaults().contains(kInKeyring); }, 2000));
        EXPECT_EQ(rig.secrets->operations, (QStringList{"read accountToken", "delete accountToken"}));
        EXPECT_FALSE(rig.secrets->items.contains(kKey));
    }
    TokenRig next;
    next.tokens->load();
    EXPECT_TRUE(next.tokens->isLoaded());
    next.settle();
    EXPECT_TRUE(next.secrets->operations.isEmpty());
}

// Logout removes the token from every place it may be kept: the keyring, and the settings where an
// earlier version left it (it stays there while no keyring could take it).
TEST_F(AccountTokenStoreTest, DeleteAlsoRemovesATokenAnEarlierVersionLeftInTheSettings)
{
    accountDefaults().setValue(kLegacy, QStringLiteral("legacy-token"));
    {
        TokenRig rig;
        rig.secrets->available = false;
        QSignalSpy removalFailed(rig.tokens.get(), &AccountTokenStore::tokenRemovalFailed);
        rig.tokens->load();
        ASSERT_TRUE(QTest::qWaitFor([&] { return rig.secrets->operations.size() == 1; }, 2000));
        rig.settle();
        ASSERT_TRUE(accountDefaults().contains(kLegacy)); // no keyring took it
        rig.tokens->deleteToken();
        EXPECT_EQ(rig.tokens->getToken(), std::nullopt);
        EXPECT_FALSE(accountDefaults().contains(kLegacy));
        EXPECT_FALSE(settingsFileText().contains("legacy-token"));
        rig.settle();
        EXPECT_EQ(removalFailed.count(), 0);
    }
    TokenRig next;
    next.tokens->load();
    next.settle();
    EXPECT_EQ(next.tokens->getToken(), std::nullopt);
}

// A keyring that refuses the delete leaves the token there: the user is told so (not that the login
// is not saved), and the next start deletes it instead of logging in with it.
TEST_F(AccountTokenStoreTest, AFailedKeyringDeleteIsToldTruthfullyAndFinishedAtTheNextStart)
{
    {
        TokenRig rig;
        rig.storeToken(QStringLiteral("stored-token"));
        rig.tokens->load();
        ASSERT_TRUE(QTest::qWaitFor([&] { return rig.tokens->getToken() == QStringLiteral("stored-token"); }, 2000));
        QSignalSpy unavailable(rig.tokens.get(), &AccountTokenStore::secretStorageUnavailable);
        QSignalSpy removalFailed(rig.tokens.get(), &AccountTokenStore::tokenRemovalFailed);
        rig.secrets->available = false;
        rig.tokens->deleteToken();
        ASSERT_TRUE(QTest::qWaitFor([&] { return removalFailed.count() == 1; }, 2000));
        EXPECT_EQ(removalFailed.first().first().value<AccountTokenStore::RemovalFailure>(),
                  AccountTokenStore::RemovalFailure::keyring);
        EXPECT_EQ(unavailable.count(), 0);
        EXPECT_EQ(rig.tokens->getToken(), std::nullopt);
        EXPECT_TRUE(rig.secrets->items.contains(kKey));
        EXPECT_TRUE(AccountTokenStore::removalFailureMessage(AccountTokenStore::RemovalFailure::keyring)
                        .startsWith(QStringLiteral("You are logged out, but")));
    }
    TokenRig next;
    next.tokens->load();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !next.secrets->operations.isEmpty(); }, 2000));
    next.settle();
    EXPECT_EQ(next.secrets->operations, QStringList{"delete accountToken"});
    EXPECT_EQ(next.tokens->getToken(), std::nullopt);
    EXPECT_FALSE(next.secrets->items.contains(kKey));
    EXPECT_FALSE(accountDefaults().contains(QString::fromLatin1(AccountTokenStore::kRemovalPendingDefault)));
    EXPECT_FALSE(accountDefaults().contains(kInKeyring));
}

// Settings that could not be read lost the mark that a token was stored: the keyring is read anyway.
TEST_F(AccountTokenStoreTest, WithDamagedSettingsTheKeyringIsReadWithoutTheMark)
{
    DamagedSettings damaged;
    ASSERT_TRUE(damaged.defaults->startedFromDamagedFile());
    auto store = std::make_unique<FakeSecretStore>();
    store->items.insert(kKey, QStringLiteral("kept-token"));
    AccountTokenStore tokens(std::move(store), *damaged.defaults);
    tokens.load();
    ASSERT_TRUE(QTest::qWaitFor([&] { return tokens.isLoaded(); }, 2000));
    EXPECT_EQ(tokens.getToken(), QStringLiteral("kept-token"));
    // The mark is back, so the next start reads the keyring as before.
    EXPECT_TRUE(damaged.defaults->boolValue(kInKeyring));
}

// A logout empties the keyring whatever the mark says: after a start from damaged settings, also
// while the first read (taken without the mark) is still on its way, and when the mark is simply gone.
TEST_F(AccountTokenStoreTest, ALogoutEmptiesTheKeyringWithoutTheMark)
{
    struct Case {
        const char *name;
        bool damagedStart;
        bool logoutDuringRead;
    };
    const Case cases[] = {
        {"damaged settings, logout before the read answers", true, true},
        {"damaged settings, logout after the read", true, false},
        {"mark lost, nothing read", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<DamagedSettings> damaged;
        UserDefaults &defaults = freshSettings(c.damagedStart, damaged);
        ASSERT_EQ(defaults.startedFromDamagedFile(), c.damagedStart);
        auto store = std::make_unique<FakeSecretStore>();
        FakeSecretStore &secrets = *store;
        secrets.items.insert(kKey, QStringLiteral("stored-token"));
        secrets.holdReads = c.logoutDuringRead;
        AccountTokenStore tokens(std::move(store), defaults);
        QSignalSpy removalFailed(&tokens, &AccountTokenStore::tokenRemovalFailed);
        tokens.load();
        if (c.damagedStart && !c.logoutDuringRead) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return tokens.getToken().has_value(); }, 2000));
        }
        tokens.deleteToken();
        secrets.releaseReads();
        // Emptied, and nothing left that would make the next start read it.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return tokens.isLoaded() && !secrets.items.contains(kKey) && !defaults.contains(kInKeyring); },
            2000));
        EXPECT_EQ(tokens.getToken(), std::nullopt);
        EXPECT_EQ(removalFailed.count(), 0);
    }
    // Without a Secret Service a logout with no token known to be stored tells nothing and leaves no
    // removal for the next start.
    accountDefaults().clear();
    TokenRig rig;
    rig.secrets->available = false;
    QSignalSpy removalFailed(rig.tokens.get(), &AccountTokenStore::tokenRemovalFailed);
    rig.tokens->load();
    rig.tokens->deleteToken();
    // The keyring takes one call at a time: the login that follows goes out once the delete is over.
    rig.tokens->setToken(QStringLiteral("next-login"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.secrets->operations.contains("write accountToken"); }, 2000));
    EXPECT_EQ(rig.secrets->operations, (QStringList{"delete accountToken", "write accountToken"}));
    EXPECT_EQ(removalFailed.count(), 0);
    EXPECT_FALSE(accountDefaults().contains(QString::fromLatin1(AccountTokenStore::kRemovalPendingDefault)));
}
