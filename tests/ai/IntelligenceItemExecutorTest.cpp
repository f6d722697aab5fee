/*
 * Runs the item executor end to end. A real completion client from ManagerHarness talks to the
 * shared emulator, the item catalogue reads presets from a temporary store, and a
 * FakeIntelligenceHost stands in for the shell and records each delivery. Tests start a run by
 * item id and then wait on the host's lists, because delivery arrives only after the call returns.
 * Emulator faults set per server drive the failure paths, and the emulator's journal shows how
 * many completion requests were sent. Cancellation, editor runs, app switching and a missing host
 * are checked through the same recorded lists and the log.
 */
#include "ai/IntelligenceItemExecutor.h"
#include "ai/AIItemIds.h"
#include "ai/IntelligenceViewModel.h"

#include "ai/AITestSupport.h"
#include "ai/FakeIntelligenceHost.h"

#include "core/AppConstants.h"
#include "core/UserDefaults.h"
#include "core/store/PersistenceController.h"

#include <gtest/gtest.h>

namespace {

using Type = IntelligenceActionCompletionType;

class IntelligenceItemExecutorTest : public EmulatorTest {
protected:
    void SetUp() override
    {
        EmulatorTest::SetUp();
        // An ASSERT failure in the base SetUp only leaves that function, so this check is needed
        // to stop before a missing emulator is used.
        if (HasFatalFailure())
            return;
        // The last detected language becomes the text language of the prompt ids built below,
        // which is why 'de' appears in PromptIdsForItems.
        UserDefaults::standard().setValue(QString::fromLatin1(IntelligenceViewModel::kLastDetectedLanguageCode),
                                          QStringLiteral("de"));
        persistence = std::make_unique<PersistenceController>(dir.filePath(QStringLiteral("Persistence.sqlite")));
        // The client timeout of 5 seconds is far below the 20 second delivery wait the tests use.
        harness = std::make_unique<ManagerHarness>(emulator, std::chrono::seconds(5));
        // Loads the emulator's servers and models now, so the first run has servers to pick from.
        harness->loadFromEmulator();
        catalogue = std::make_unique<IntelligenceViewModel>(persistence->viewContext(), UserDefaults::standard());
        // The executor keeps a pointer to host. host is declared before executor, so it outlives
        // it.
        executor = std::make_unique<IntelligenceItemExecutor>(*catalogue, *harness->manager, &host);
    }

    QString addPreset(const QString &model)
    {
        auto preset = persistence->viewContext().insertNewObject<IntelligencePreset>();
        preset->setUuid(QUuid::createUuid());
        preset->setTitle(QStringLiteral("Shorter"));
        // A marker text that the logging test searches for and must not find.
        preset->setPrompt(QStringLiteral("A prompt the log must never see"));
        preset->setModel(model);
        EXPECT_FALSE(persistence->viewContext().save());
        // The catalogue only sees the new preset after this refetch; without it the returned id
        // would not resolve in the executor.
        catalogue->refetchAndUpdateFilteredIntelligencePresets(QStringLiteral("test"));
        return AIItemIds::presetId(*preset->uuid());
    }

    bool waitForDelivery()
    {
        // Counts a delivery either way, pasted or shown in the results window, and waits up to 20
        // seconds.
        return QTest::qWaitFor([&] { return !host.pasted.isEmpty() || !host.shown.isEmpty(); }, 20000);
    }
    qsizetype completionsSent() const { return emulator->journal(QStringLiteral("completions")).size(); }

    QTemporaryDir dir;
    std::unique_ptr<PersistenceController> persistence;
    std::unique_ptr<ManagerHarness> harness;
    std::unique_ptr<IntelligenceViewModel> catalogue;
    FakeIntelligenceHost host;
    std::unique_ptr<IntelligenceItemExecutor> executor;
};

// start is the value the call must return, and pasted is the text the host must receive. overlay
// says whether the 'intelligizing' overlay is expected, and with it one completion request.
struct StartCase {
    const char *name;
    QString id;
    bool expectingCompletion;
    AIRunStart start;
    const char *pasted; // nullptr: nothing delivered
    bool overlay;
};

class ExecutorStartTest : public IntelligenceItemExecutorTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(ExecutorStartTest, RunsEachKindInItsOrder)
{
    const StartCase &c = GetParam();
    EXPECT_EQ(executor->executeActionForItemWithText(c.id, QStringLiteral("hello ai"), false, c.expectingCompletion,
                                                     std::nullopt),
              c.start);
    // Nothing is delivered within the call itself.
    EXPECT_TRUE(host.pasted.isEmpty());
    if (c.pasted) {
        ASSERT_TRUE(waitForDelivery());
        EXPECT_EQ(host.pasted, QStringList{QString::fromUtf8(c.pasted)});
    } else {
        // Nothing should arrive, so a short wait gives any stray delivery the chance to show up.
        QTest::qWait(200);
        EXPECT_TRUE(host.pasted.isEmpty());
        EXPECT_TRUE(host.shown.isEmpty());
    }
    EXPECT_EQ(!host.overlays.isEmpty(), c.overlay);
    if (c.overlay) {
        EXPECT_EQ(host.overlays, QStringList{QStringLiteral("intelligizing,idle")});
    }
    // Each run that shows the overlay sends exactly one completion request, and no other run sends
    // any.
    EXPECT_EQ(completionsSent(), c.overlay ? 1 : 0);
}

// The emulator answers with the text in upper case, so 'HELLO AI' marks a server run. When a
// completion is expected, server-backed items only return awaitingServerCompletion and send
// nothing, while post-process and hard-coded items still run locally without the overlay. Unknown
// ids, the empty id, '__STOP__' and a language id missing from the table all give noItem.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ExecutorStartTest,
    ::testing::Values(
        StartCase{"builtIn", itemId(BuiltInPrompt::addEmoji), false, AIRunStart::started, "HELLO AI", true},
        StartCase{"builtInExpecting", itemId(BuiltInPrompt::addEmoji), true, AIRunStart::awaitingServerCompletion,
                  nullptr, false},
        StartCase{"toneExpecting", itemId(ToneOfVoice::formal), true, AIRunStart::awaitingServerCompletion, nullptr,
                  false},
        StartCase{"translation", QStringLiteral("fr"), false, AIRunStart::started, "HELLO AI", true},
        StartCase{"translationExpecting", QStringLiteral("fr"), true, AIRunStart::awaitingServerCompletion, nullptr,
                  false},
        StartCase{"postProcessExpecting", itemId(PostProcess::uppercaseAll), true, AIRunStart::started, "HELLO AI",
                  false},
        StartCase{"lowercaseAll", itemId(PostProcess::lowercaseAll), false, AIRunStart::started, "hello ai", false},
        StartCase{"useAsIs", itemId(HardCodedItem::useAsIs), true, AIRunStart::started, "hello ai", false},
        StartCase{"editor", itemId(HardCodedItem::editor), false, AIRunStart::started, nullptr, false},
        StartCase{"unknown", QStringLiteral("0123"), false, AIRunStart::noItem, nullptr, false},
        StartCase{"empty", QString(), false, AIRunStart::noItem, nullptr, false},
        StartCase{"stopLiteral", QStringLiteral("__STOP__"), true, AIRunStart::noItem, nullptr, false},
        StartCase{"languageNotInTable", QStringLiteral("xx"), false, AIRunStart::noItem, nullptr, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(IntelligenceItemExecutorTest, APresetRunsAlsoWhenACompletionIsExpectedAndItsPromptIsNeverLogged)
{
    // A preset saved with the emulator's model name, which must reach the request body unchanged.
    const QString id = addPreset(QStringLiteral("emulator-fast"));
    LogTail log;
    EXPECT_EQ(executor->executeActionForItemWithText(id, QStringLiteral("hello preset"), false, true, std::nullopt),
              AIRunStart::started);
    ASSERT_TRUE(waitForDelivery());
    EXPECT_EQ(host.pasted, QStringList{QStringLiteral("HELLO PRESET")});
    const QString text = log.text();
    // Neither the preset prompt nor the user's text may reach the log; only the preset id does.
    EXPECT_FALSE(text.contains(QStringLiteral("A prompt the log must never see")));
    EXPECT_FALSE(text.contains(QStringLiteral("hello preset")));
    EXPECT_TRUE(text.contains(QStringLiteral("enabledPreset: ") + id));
    EXPECT_TRUE(text.contains(QStringLiteral(" - preset: ") + id));
    const auto sent = emulator->journal(QStringLiteral("completions"));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.at(0).value("json").toObject().value("model").toString(), QStringLiteral("emulator-fast"));
}

TEST_F(IntelligenceItemExecutorTest, PromptIdsForItems)
{
    const QString presetId = addPreset(QStringLiteral("emulator-fast"));
    const QString app = AppConstants::appLanguageCode();
    // The fields are prompt id, parameter, text, text language and app language. The text stays
    // empty here, and the text language is the 'de' set in SetUp.
    EXPECT_EQ(executor->promptIdForItemWithId(itemId(BuiltInPrompt::askAI)),
              (AICompletionPromptId{"ask_ai", "", "", "de", app}));
    EXPECT_EQ(executor->promptIdForItemWithId(itemId(ToneOfVoice::formal)),
              (AICompletionPromptId{"tone", title(ToneOfVoice::formal), "", "de", app}));
    EXPECT_EQ(executor->promptIdForItemWithId(QStringLiteral("ja")),
              (AICompletionPromptId{"translate", "ja", "", "de", app}));
    // Items that run locally, presets and unknown ids have no server prompt id.
    for (const QString &none : {itemId(HardCodedItem::useAsIs), itemId(PostProcess::trimEndingPunctuation), presetId,
                                QStringLiteral("nothing"), QString()})
        EXPECT_EQ(executor->promptIdForItemWithId(none), std::nullopt);
}

TEST_F(IntelligenceItemExecutorTest, TheGivenCompletionTypeWinsOverTheActiveShortcuts)
{
    // The shortcut setting says dialog, but the explicit paste type passed below must decide.
    host.activeType = Type::dialog;
    executor->executeActionForItemWithText(itemId(PostProcess::uppercaseAll), QStringLiteral("a"), false, false,
                                           Type::paste);
    ASSERT_TRUE(waitForDelivery());
    EXPECT_EQ(host.pasted, QStringList{QStringLiteral("A")});
    EXPECT_TRUE(host.shown.isEmpty());

    host.pasted.clear();
    // With no type given, the active dialog setting sends the result to the results window.
    executor->executeActionForItemWithText(itemId(BuiltInPrompt::askAI), QStringLiteral("b"), false, false,
                                           std::nullopt);
    ASSERT_TRUE(waitForDelivery());
    EXPECT_EQ(host.shown, QStringList{QStringLiteral("B")});
    EXPECT_TRUE(host.pasted.isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return host.idles == 1; }, 2000)); // the return to idle follows the window
}

TEST_F(IntelligenceItemExecutorTest, WithoutAResultsWindowTheTextGoesToTheClipboardAndTheUserIsTold)
{
    host.hasResultsWindow = false;
    // This item runs without a server request and wants the results window. With none available,
    // the input goes to the clipboard along with one toast.
    executor->executeActionForItemWithText(itemId(HardCodedItem::showActionsDialog), QStringLiteral("keep me"), false,
                                           false, std::nullopt);
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.idles > 0; }, 5000));
    EXPECT_EQ(host.clipboard, QStringLiteral("keep me"));
    EXPECT_EQ(host.toasts.size(), 1);
    EXPECT_TRUE(host.pasted.isEmpty());
    EXPECT_EQ(completionsSent(), 0);
}

// fault is applied to both emulator servers so that trying the second server fails too.
// clientAlert says whether the client itself raised the alert instead of the executor showing a
// toast.
struct FailureCase {
    const char *name;
    bool preset;
    const char *fault;     // on both servers
    const char *toastText; // the one toast the user sees, from the executor or the client
    bool clientAlert;
};

class ExecutorFailureTest : public IntelligenceItemExecutorTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ExecutorFailureTest, AFailedRunDeliversItsInputAndSaysWhyOnce)
{
    const FailureCase &c = GetParam();
    ASSERT_TRUE(emulator->setFault(QStringLiteral("ai-1"), QString::fromLatin1(c.fault)));
    ASSERT_TRUE(emulator->setFault(QStringLiteral("ai-2"), QString::fromLatin1(c.fault)));
    const QString id = c.preset ? addPreset(QStringLiteral("emulator-fast")) : itemId(BuiltInPrompt::fixGrammar);
    host.activeType = Type::dialog; // a preset's input is pasted even so
    executor->executeActionForItemWithText(id, QStringLiteral("my words"), false, false, std::nullopt);
    ASSERT_TRUE(waitForDelivery());
    // A failed run delivers its original input unchanged: a preset pastes it, and a prompt-id run
    // shows it in the results window.
    if (c.preset) {
        EXPECT_EQ(host.pasted, QStringList{QStringLiteral("my words")});
    } else {
        EXPECT_EQ(host.shown, QStringList{QStringLiteral("my words")});
    }
    // The failure sound plays because sounds are on by default in the host.
    EXPECT_EQ(host.played, QStringList{QStringLiteral("Glass")});
    // Toasts and client alerts are merged so the check holds whichever side reported: exactly one
    // message in total.
    const QStringList seen = host.toasts + [&] {
        QStringList alerts;
        for (const ShownAlert &alert : harness->alerts)
            alerts.append(alert.error.localizedDescription);
        return alerts;
    }();
    EXPECT_EQ(seen, QStringList{QString::fromUtf8(c.toastText)});
    EXPECT_EQ(harness->alerts.size(), c.clientAlert ? 1 : 0);
}

// Only preset runs raise client alerts, and not for the offline fault; prompt-id runs report
// through the host's toast.
INSTANTIATE_TEST_SUITE_P(
    Failures, ExecutorFailureTest,
    ::testing::Values(
        FailureCase{"promptIdRefused", false, "http500", "Invalid response from the AI processing server.", false},
        FailureCase{"promptIdStop", false, "unauthorized",
                    "Request error during AI processing: The account token was refused.", false},
        FailureCase{"presetRefused", true, "http500", "Invalid response from the AI processing server.", true},
        FailureCase{"presetStop", true, "unauthorized",
                    "Request error during AI processing: The account token was refused.", true},
        FailureCase{"presetOffline", true, "offline", "Request error during AI processing: Connection refused", false}),
    [](const auto &info) { return std::string(info.param.name); });

// Servers that cannot be reached: while the network is up the failure carries Qt's error and is shown;
// while the network's state says it is down it is the offline error, which the alert only logs.
TEST_F(IntelligenceItemExecutorTest, UnreachableServersAreTheOfflineErrorOnlyWhileTheNetworkIsDown)
{
    const struct {
        const char *name;
        bool networkAvailable;
        qint64 code;
        const char *text;
    } cases[] = {
        {"network up", true, qint64(QNetworkReply::ConnectionRefusedError),
         "Request error during AI processing: Connection refused"},
        {"network down", false, AlertError::kNotConnectedToInternetCode,
         "Request error during AI processing: The Internet connection appears to be offline."},
    };
    ASSERT_TRUE(emulator->setFault(QStringLiteral("ai-1"), QStringLiteral("offline")));
    ASSERT_TRUE(emulator->setFault(QStringLiteral("ai-2"), QStringLiteral("offline")));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        host.pasted.clear();
        host.toasts.clear();
        host.toastCodes.clear();
        // Each case replaces the network-state callback before starting its run.
        harness->manager->setNetworkAvailable([available = c.networkAvailable] { return available; });
        executor->executeActionForItemWithText(itemId(BuiltInPrompt::fixGrammar), QStringLiteral("my words"), false,
                                               false, Type::paste);
        ASSERT_TRUE(waitForDelivery());
        EXPECT_EQ(host.toasts, QStringList{QString::fromUtf8(c.text)});
        // The toast carries Qt's ConnectionRefusedError code while the network is up, and the
        // not-connected code while it is down.
        EXPECT_EQ(host.toastCodes, QList<qint64>{c.code});
    }
}

TEST_F(IntelligenceItemExecutorTest, TheFailureSoundFollowsTheSoundSetting)
{
    host.sounds = false;
    ASSERT_TRUE(emulator->setFault(QStringLiteral("ai-1"), QStringLiteral("http500")));
    ASSERT_TRUE(emulator->setFault(QStringLiteral("ai-2"), QStringLiteral("http500")));
    // With sound off, a failure still shows its one toast but plays nothing.
    executor->executeActionForItemWithText(itemId(ToneOfVoice::fun), QStringLiteral("x"), false, false, std::nullopt);
    ASSERT_TRUE(waitForDelivery());
    EXPECT_TRUE(host.played.isEmpty());
    EXPECT_EQ(host.toasts.size(), 1);
}

TEST_F(IntelligenceItemExecutorTest, CancelAbortsTheRequestAndNothingIsDeliveredAfterwards)
{
    // ai-1 holds the request without answering, so the run is still in flight when it is
    // cancelled.
    ASSERT_TRUE(emulator->setFault(QStringLiteral("ai-1"), QStringLiteral("hang:2")));
    const AIRun asked{QUuid::createUuid(), {}};
    const AIRun local{QUuid::createUuid(), {}};
    executor->executeActionForItemWithText(asked, itemId(BuiltInPrompt::askAI), QStringLiteral("x"), false, false,
                                           std::nullopt);
    QTest::qWait(300); // ai-1 holds the request
    // This run needs no server. Cancelled before the event loop runs again, it must not deliver.
    executor->executeActionForItemWithText(local, itemId(PostProcess::uppercaseAll), QStringLiteral("y"), false, false,
                                           std::nullopt);
    executor->cancel(asked.id);
    executor->cancel(local.id);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !emulator->journal(QStringLiteral("completions")).isEmpty(); }, 10000));
    // The emulator marks the request it was holding as abandoned by the client.
    EXPECT_TRUE(emulator->journal(QStringLiteral("completions")).at(0).value("client_gone").toBool());
    // Gives any late delivery time to appear.
    QTest::qWait(300);
    EXPECT_TRUE(host.pasted.isEmpty());
    EXPECT_TRUE(host.shown.isEmpty());
    EXPECT_TRUE(host.toasts.isEmpty());
    EXPECT_EQ(emulator->journal(QStringLiteral("completions")).size(), 1); // ai-2 never asked
}

TEST_F(IntelligenceItemExecutorTest, ACancelEndsOnlyTheRunItNamesAndEachPasteCarriesItsRun)
{
    ASSERT_TRUE(emulator->setFault(QStringLiteral("ai-1"), QStringLiteral("hang:1")));
    const AIRun cancelled{QUuid::createUuid(), {}};
    const AIRun kept{QUuid::createUuid(), {}};
    // The cancelled run asks ai-1, which holds it; the kept run, started right after, must still
    // be pasted.
    executor->executeActionForItemWithText(cancelled, itemId(BuiltInPrompt::askAI), QStringLiteral("x"), false, false,
                                           std::nullopt);
    executor->executeActionForItemWithText(kept, itemId(BuiltInPrompt::addEmoji), QStringLiteral("kept"), false, false,
                                           std::nullopt);
    executor->cancel(cancelled.id);
    executor->cancel(QUuid::createUuid()); // a run that never was: nothing happens
    ASSERT_TRUE(waitForDelivery());
    EXPECT_EQ(host.pasted, QStringList{QStringLiteral("KEPT")});
    // The paste carries the kept run's id, so each delivery is matched to its own run.
    EXPECT_EQ(host.pastedRuns, QList<QUuid>{kept.id});
}

TEST_F(IntelligenceItemExecutorTest, ARunIntoAnEditorGivesItEveryDeliveryAndPastesNothing)
{
    QStringList editor;
    // An AIRun with a text callback sends every delivery to that callback instead of the host.
    const AIRun run{QUuid::createUuid(), [&editor](const QString &text) { editor.append(text); }};
    host.activeType = Type::dialog; // not consulted for an editor run
    executor->executeActionForItemWithText(run, itemId(PostProcess::uppercaseAll), QStringLiteral("into editor"), false,
                                           false, std::nullopt);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor.isEmpty(); }, 5000));
    EXPECT_EQ(editor, QStringList{QStringLiteral("INTO EDITOR")});
    EXPECT_TRUE(host.pasted.isEmpty());
    EXPECT_TRUE(host.shown.isEmpty());
}

TEST_F(IntelligenceItemExecutorTest, SwitchingBackPastesOnlyOnceThePreviousWindowIsActive)
{
    // The third argument asks for a switch back to the previous app before pasting.
    executor->executeActionForItemWithText(itemId(HardCodedItem::useAsIs), QStringLiteral("back"), true, false,
                                           std::nullopt);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(host.pendingSwitch); }, 2000));
    QTest::qWait(100);
    EXPECT_TRUE(host.pasted.isEmpty());
    // Completing the held switch is what releases the paste.
    host.pendingSwitch();
    ASSERT_TRUE(waitForDelivery());
    EXPECT_EQ(host.events, (QStringList{QStringLiteral("switch"), QStringLiteral("paste")}));
}

TEST_F(IntelligenceItemExecutorTest, WithoutAHostNothingIsDeliveredAndTheLogSaysWhy)
{
    // With no host set, the executor logs and drops the result; the fake host is still checked to
    // show nothing arrives there.
    executor->setHost(nullptr);
    LogTail log;
    executor->executeActionForItemWithText(itemId(PostProcess::uppercaseAll), QStringLiteral("x"), false, false,
                                           std::nullopt);
    QTest::qWait(100);
    EXPECT_TRUE(log.text().contains(QStringLiteral("unwrappedAppDelegate() - AppDelegate.shared is nil.")));
    EXPECT_TRUE(host.pasted.isEmpty());
}

} // namespace
