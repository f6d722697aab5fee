#pragma once

#include "FakeAccountScheduler.h"
#include "account/AccountTokenStore.h"
#include "account/LoginResourceService.h"
#include "core/UserDefaults.h"
#include "core/alerts/AlertHooks.h"
#include "core/store/StoreTestSupport.h" // LogTail
#include "doubles/FakeSecretStore.h"
#include "doubles/FakeToastPresenter.h"
#include "testlib/BackendEmulator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QSettings>
#include <QTcpServer>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// Settings of a suite of their own, removed before each test.
inline UserDefaults &accountDefaults()
{
    static UserDefaults defaults(QStringLiteral("OrdellaTest"), QStringLiteral("Account"));
    return defaults;
}

// A suite against one backend emulator for all its tests, with the account settings cleared before each.
class EmulatorAccountTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        emulator = std::make_unique<BackendEmulator>();
        started = emulator->start();
    }
    static void TearDownTestSuite() { emulator.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(started) << emulator->failure().toStdString();
        accountDefaults().clear();
    }

    static QString token() { return emulator->info().value(u"token").toString(); }

    static inline std::unique_ptr<BackendEmulator> emulator;
    static inline bool started = false;
};

// A token store on an in-memory secret store, the fake clock, and the service on `baseURL`.
struct AccountRig {
    FakeAccountScheduler scheduler;
    FakeSecretStore *secrets = nullptr;
    std::unique_ptr<AccountTokenStore> tokens;
    std::unique_ptr<LoginResourceService> service;
    QJsonArray models, servers, balancers;
    int modelsSet = 0, serversSet = 0, balancersSet = 0;

    // `prepare` sees the secret store before the token store's first read.
    explicit AccountRig(const QUrl &baseURL, std::optional<QString> storedToken = std::nullopt,
                        UserDefaults &defaults = accountDefaults(),
                        const std::function<void(FakeSecretStore &)> &prepare = {})
    {
        auto store = std::make_unique<FakeSecretStore>();
        secrets = store.get();
        if (storedToken) {
            secrets->items.insert(QString::fromLatin1(AccountTokenStore::kSecretKey), *storedToken);
            defaults.setValue(QString::fromLatin1(AccountTokenStore::kTokenInKeyringDefault), true);
        }
        if (prepare)
            prepare(*secrets);
        tokens = std::make_unique<AccountTokenStore>(std::move(store), defaults);
        tokens->load();
        service = std::make_unique<LoginResourceService>(*tokens, scheduler, baseURL);
        UserInfoTargets targets;
        targets.setAIModels = [this](const QJsonArray &list) { models = list, ++modelsSet; };
        targets.setAIServers = [this](const QJsonArray &list) { servers = list, ++serversSet; };
        targets.setBalancers = [this](const QJsonArray &list) { balancers = list, ++balancersSet; };
        service->setUserInfoTargets(targets);
    }

    // Waits for the next retry's pause (at most 3 s, unlike the 60-s time-outs) and lets it pass;
    // the pause in milliseconds, or -1 when none came.
    qint64 passNextRetryPause()
    {
        qint64 pause = -1;
        const bool came = QTest::qWaitFor(
            [&] {
                for (qint64 delay : scheduler.pendingDelays())
                    if (delay <= 3000)
                        pause = delay;
                return pause >= 0;
            },
            10000);
        if (!came)
            return -1;
        scheduler.advance(std::chrono::milliseconds(pause));
        return pause;
    }

    // Refreshes and waits for the completion; the error it ended with.
    std::optional<AlertError> refresh(const QString &caller, bool forced, bool *finished = nullptr)
    {
        bool done = false;
        std::optional<AlertError> result;
        service->refreshUserInfo(caller, forced, [&](const std::optional<AlertError> &error) {
            result = error;
            done = true;
        });
        const bool ok = QTest::qWaitFor([&] { return done; }, 30000);
        if (finished)
            *finished = ok;
        return result;
    }
};

// A port of 127.0.0.1 where nothing listens: every connection is refused.
// Settings whose file could not be read at start: what a user has after a crash or a bad copy.
struct DamagedSettings {
    std::unique_ptr<UserDefaults> defaults;

    DamagedSettings()
    {
        UserDefaults(QStringLiteral("OrdellaTest"), QStringLiteral("DamagedAccount")).clear();
        const QString path = QSettings(QStringLiteral("OrdellaTest"), QStringLiteral("DamagedAccount")).fileName();
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(QByteArray("\xff\xfe\x00garbage\x80\x81", 12));
        file.close();
        defaults = std::make_unique<UserDefaults>(QStringLiteral("OrdellaTest"), QStringLiteral("DamagedAccount"));
    }
    ~DamagedSettings()
    {
        if (const auto keptAs = defaults->damagedFileKeptAs())
            QFile::remove(*keptAs);
        defaults->clear();
    }
    DamagedSettings(const DamagedSettings &) = delete;
    DamagedSettings &operator=(const DamagedSettings &) = delete;
};

// Fresh settings for one case: the suite's own, cleared, or settings whose file could not be read at
// start (then held by `damaged`).
inline UserDefaults &freshSettings(bool damagedStart, std::unique_ptr<DamagedSettings> &damaged)
{
    accountDefaults().clear();
    damaged.reset();
    if (!damagedStart)
        return accountDefaults();
    damaged = std::make_unique<DamagedSettings>();
    return *damaged->defaults;
}

inline QUrl refusingURL()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    const quint16 port = server.serverPort();
    server.close();
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port));
}

inline QString headerValue(const QJsonObject &entry, const QString &name, int *count = nullptr)
{
    // The journal keeps headers as an object or as pairs; count how often the name occurs.
    QString value;
    int found = 0;
    const QJsonValue headers = entry.value(u"headers");
    if (headers.isObject()) {
        const QJsonObject object = headers.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (it.key().compare(name, Qt::CaseInsensitive) == 0) {
                ++found;
                value = it.value().isArray() ? it.value().toArray().first().toString() : it.value().toString();
                if (it.value().isArray())
                    found += int(it.value().toArray().size()) - 1;
            }
        }
    } else {
        for (const QJsonValue &pair : headers.toArray()) {
            if (pair.toArray().at(0).toString().compare(name, Qt::CaseInsensitive) == 0) {
                ++found;
                value = pair.toArray().at(1).toString();
            }
        }
    }
    if (count)
        *count = found;
    return value;
}

inline QStringList queryNames(const QJsonObject &entry)
{
    QStringList names;
    for (const QJsonValue &pair : entry.value(u"query").toArray())
        names.append(pair.toArray().at(0).toString());
    return names;
}

inline QJsonValue queryValue(const QJsonObject &entry, const QString &name)
{
    for (const QJsonValue &pair : entry.value(u"query").toArray()) {
        if (pair.toArray().at(0).toString() == name)
            return pair.toArray().at(1);
    }
    return QJsonValue(QJsonValue::Undefined);
}
