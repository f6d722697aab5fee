#pragma once

#include "DictationHarness.h"

#include "ai/AITestSupport.h"

#include "ai/AIItemIds.h"

#include "ai/IntelligenceHost.h"
#include "ai/IntelligenceItemExecutor.h"
#include "ai/IntelligenceViewModel.h"
#include "app/services/AppIntelligenceResults.h"
#include "ui/ai/IntelligenceResultsController.h"
#include "ui/ai/IntelligenceResultsView.h"

#include "core/UserDefaults.h"
#include "core/store/PersistenceController.h"

#include <QNetworkReply>
#include <QTimer>

// The application shell as the AI executor sees it, wired to one dictation flow and one results
// window: pastes go to the flow with their run, windows open in the results window.
class FlowIntelligenceHost : public IntelligenceHost {
public:
    DictationHarness *flow = nullptr;
    AppIntelligenceResults *results = nullptr;

    void showOverlay(OverlayType, bool, bool) override {}
    void performPastingOnMainThread(const QUuid &runId, const QString &text,
                                    std::function<void(bool)> completion) override
    {
        flow->controller().performPastingOnMainThread(text, std::move(completion), runId);
    }
    bool openIntelligenceResultsWindow(const QString &text) override
    {
        results->openIntelligenceResultsWindow(text);
        return true;
    }
    void setupMenuWithMainMenu(const std::optional<QUuid> &runId) override
    {
        flow->controller().returnToIdleAfter(runId);
    }
    std::optional<IntelligenceActionCompletionType> currentlyActiveIntelligenceActionCompletionType() const override
    {
        const auto active = flow->appState.currentlyActiveUserShortcut();
        return active ? active->completionType() : std::nullopt;
    }
    void switchToPreviousApp(std::function<void()> done) override { QTimer::singleShot(0, std::move(done)); }
    bool soundEnabled() const override { return false; }
    void playSound(const QString &) override {}
    void showError(const AlertError &error) override { toasts.append(error.localizedDescription); }
    void copyToClipboard(const QString &) override {}

    QStringList toasts;
};

// A dictation flow over doubles whose AI runs go through the real executor, the AI emulator and the
// real results window.
class RealAITest : public EmulatorTest {
public:
    void SetUp() override
    {
        EmulatorTest::SetUp();
        if (HasFatalFailure())
            return;
        persistence = std::make_unique<PersistenceController>(dir.filePath(QStringLiteral("Persistence.sqlite")));
        manager = std::make_unique<ManagerHarness>(emulator, std::chrono::seconds(10));
        manager->loadFromEmulator();
        catalogue = std::make_unique<IntelligenceViewModel>(persistence->viewContext(), UserDefaults::standard());
        executor = std::make_unique<IntelligenceItemExecutor>(*catalogue, *manager->manager, &host);
        h = std::make_unique<DictationHarness>(executor.get());
        results = std::make_unique<AppIntelligenceResults>(*executor, *catalogue, host);
        host.flow = h.get();
        host.results = results.get();
        h->inserter.frontmost = &h->frontmost;
    }
    void TearDown() override
    {
        if (results)
            results->closeIntelligenceResultsWindow();
        results.reset();
        executor.reset();
    }

    static constexpr int kHangSeconds = 1;

    // Both AI servers answer only after kHangSeconds.
    void slowServers()
    {
        const QString fault = QStringLiteral("hang:%1").arg(kHangSeconds);
        ASSERT_TRUE(emulator->setFault(QStringLiteral("ai-1"), fault));
        ASSERT_TRUE(emulator->setFault(QStringLiteral("ai-2"), fault));
    }
    QString addPreset()
    {
        auto preset = persistence->viewContext().insertNewObject<IntelligencePreset>();
        preset->setUuid(QUuid::createUuid());
        preset->setTitle(QStringLiteral("Louder"));
        preset->setPrompt(QStringLiteral("Say it louder"));
        preset->setModel(QStringLiteral("emulator-fast"));
        EXPECT_FALSE(persistence->viewContext().save());
        catalogue->refetchAndUpdateFilteredIntelligencePresets(QStringLiteral("test"));
        return AIItemIds::presetId(*preset->uuid());
    }
    IntelligenceResultsView *view() const { return results->controller().view(); }
    QString editorText() const { return view() ? view()->generatedText() : QString(); }
    // Waits until every AI request in flight has been written to its server's connection, so that a
    // cancel that follows finds it at the server. Call it before the event loop turns after a request
    // starts: a request sent meanwhile went by unseen. (A cancel right after the POST races Qt's network
    // thread: the request sometimes leaves, sometimes not.)
    void untilRequestsLeave()
    {
        const char *const watched = "test.watched";
        const char *const sent = "test.sent";
        const auto replies = [this] { return manager->manager->findChildren<QNetworkReply *>(); };
        for (QNetworkReply *reply : replies()) {
            if (reply->property(watched).toBool())
                continue;
            reply->setProperty(watched, true);
            QObject::connect(reply, &QNetworkReply::requestSent, reply,
                             [reply, sent] { reply->setProperty(sent, true); });
        }
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                for (QNetworkReply *reply : replies()) {
                    if (!reply->isFinished() && !reply->property(sent).toBool())
                        return false;
                }
                return true;
            },
            5000));
    }
    // The AI servers have ended `completions` requests (answered, or left by the client) and every run
    // has delivered or been dropped; then the deliveries' own turns run. Nothing can land afterwards.
    void settle(qsizetype completions)
    {
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return emulator->journal(QStringLiteral("completions")).size() >= completions &&
                       !executor->hasRunsInFlight();
            },
            15000));
        DictationHarness::drain();
    }
    // The verdicts of the AI requests ended so far: "ok" answered, "client_gone" left by the client.
    QStringList completionVerdicts() const
    {
        QStringList verdicts;
        for (const QJsonObject &entry : emulator->journal(QStringLiteral("completions")))
            verdicts.append(entry.value(QStringLiteral("verdict")).toString());
        return verdicts;
    }

    QTemporaryDir dir;
    std::unique_ptr<PersistenceController> persistence;
    std::unique_ptr<ManagerHarness> manager;
    std::unique_ptr<IntelligenceViewModel> catalogue;
    FlowIntelligenceHost host;
    std::unique_ptr<IntelligenceItemExecutor> executor;
    std::unique_ptr<DictationHarness> h;
    std::unique_ptr<AppIntelligenceResults> results;
};
