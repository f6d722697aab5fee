/*
 * Shared fixtures for the AI tests. EmulatorTest gives each test the suite-wide emulator after
 * resetting it, and stops the emulator once the suite ends. ManagerHarness builds a completion
 * client over a folder of its own and supplies its token. It answers the client's user-information
 * refresh by copying the emulator's server and model lists into the client, and it records each
 * alert the client raises. promptId and preset each start one request and spin the event loop
 * until its outcome arrives.
 */
#pragma once

#include "ai/AIEmulator.h"

#include "ai/CompletionTask.h"
#include "ai/IntelligenceManager.h"

#include "core/store/IntelligencePreset.h"
#include "core/store/StoreTestSupport.h"

#include <QTemporaryDir>

#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

// One emulator per test suite; each test starts with no faults and an empty journal.
class EmulatorTest : public ::testing::Test {
protected:
    // Runs once after the suite's last test, so the emulator started by the first SetUp serves
    // every test in between.
    static void TearDownTestSuite() { AIEmulator::stopShared(); }

    void SetUp() override
    {
        emulator = &AIEmulator::shared();
        // A failed start aborts the test with the emulator's own error text.
        ASSERT_TRUE(emulator->isRunning()) << emulator->error().toStdString();
        emulator->beginTest();
    }

    AIEmulator *emulator = nullptr;
};

struct ShownAlert {
    AlertError error;
    std::optional<qint64> statusCode;
    bool showEvenIfRepeated = false;
};

// A completion client on its own list folder, whose user-information refresh asks the emulator.
struct ManagerHarness {
    QTemporaryDir dir;
    AIEmulator *emulator = nullptr;
    // A test may set this to nullopt or another value; the client reads it through the token
    // callback.
    std::optional<QString> token = QString::fromLatin1(AIEmulator::kToken);
    int refreshes = 0;
    QList<ShownAlert> alerts;
    // Declared last so it is destroyed first, while the folder, token and alert list that its
    // callbacks reach through this are still alive. The callbacks capture this, so the harness
    // must stay where it was built.
    std::unique_ptr<IntelligenceManager> manager;

    explicit ManagerHarness(AIEmulator *emulatorOrNull, std::chrono::milliseconds timeout = std::chrono::seconds(60),
                            const QString &folder = {})
        : emulator(emulatorOrNull)
    {
        IntelligenceManager::Configuration configuration;
        // An empty folder argument falls back to the harness's own temporary folder.
        configuration.folder = folder.isEmpty() ? dir.path() : folder;
        configuration.timeout = timeout;
        manager = std::make_unique<IntelligenceManager>(
            [this] { return token; },
            [this](const QString &, bool ignoreDebounceTime, std::function<void()> done) {
                // The client is expected to force each refresh past its debounce. The refresh
                // finishes synchronously, calling done only after the lists are loaded.
                EXPECT_TRUE(ignoreDebounceTime);
                ++refreshes;
                loadFromEmulator();
                done();
            },
            configuration);
        manager->setAlertPresenter([this](const AlertError &error, std::optional<qint64> status, bool repeated) {
            alerts.append(ShownAlert{error, status, repeated});
        });
    }

    void loadFromEmulator()
    {
        // Without an emulator the client keeps whatever lists it already has.
        if (!emulator)
            return;
        const QJsonObject ai = emulator->userInfoAI();
        manager->setAIServerItemsFromJson(ai.value(QStringLiteral("servers")).toArray());
        manager->setAIModelItemsFromJson(ai.value(QStringLiteral("models")).toArray());
    }

    IntelligenceManager::Outcome wait(const std::shared_ptr<CompletionTask> &task,
                                      std::optional<IntelligenceManager::Outcome> &out)
    {
        // Processes events for up to 30 seconds. On timeout the expectation fails and a default
        // Outcome is returned. The caller's task pointer stays held for the whole wait.
        EXPECT_TRUE(QTest::qWaitFor([&] { return out.has_value(); }, 30000));
        (void)task;
        return out.value_or(IntelligenceManager::Outcome{});
    }

    IntelligenceManager::Outcome promptId(const QString &text, const QString &id = QStringLiteral("ask_ai"))
    {
        std::optional<IntelligenceManager::Outcome> out;
        auto task = manager->textCompletionWithPromptId(
            AICompletionPromptId{id, QString(), text, QStringLiteral("en"), QStringLiteral("en")},
            [&out](const IntelligenceManager::Outcome &o) { out = o; });
        return wait(task, out);
    }

    IntelligenceManager::Outcome preset(const QString &text, const std::optional<QString> &model,
                                        const QString &prompt = QStringLiteral("Be brief."))
    {
        IntelligencePreset p;
        // A fresh uuid per call means presets from separate calls never share an identity; a
        // nullopt model is passed on unchanged.
        p.setUuid(QUuid::createUuid());
        p.setTitle(QStringLiteral("Brief"));
        p.setPrompt(prompt);
        p.setModel(model);
        std::optional<IntelligenceManager::Outcome> out;
        auto task =
            manager->textCompletionWithPreset(text, p, [&out](const IntelligenceManager::Outcome &o) { out = o; });
        return wait(task, out);
    }
};

// Readable QString values in failure messages.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}
