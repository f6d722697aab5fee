/*
 * Checks that installing the dictation flow into a real application delegate connects the
 * delegate's status, cancel and menu methods and the input hooks' action handler to the flow, and
 * that destroying the flow disconnects them again. System services with fake window and key-chord
 * doubles are installed first, then the delegate is built with a fake uploader factory and a fake
 * AI executor. The flow lives in an inner scope so the final checks run after its destructor.
 */
#include "app/dictation/AppDictation.h"
#include "DictationDoubles.h"
#include "app/AppDelegate.h"
#include "app/AppState.h"
#include "core/store/ManagedObjectContext.h"
#include "core/store/UserShortcut.h"
#include "core/system/SystemServices.h"
#include "doubles/FakeKeyChordPoster.h"
#include "doubles/FakeWindowSystem.h"
#include "input/InputHooks.h"
#include "input/KeyboardShortcutManager.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

// Five passes of the event loop, so queued signals, and work they queue in turn, are delivered
// before the checks read any state.
void drainEvents()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// The flow installed into a real application delegate: the delegate's flow methods and the
// hot-key subsystem's actions reach it, and the tray follows its state.
TEST(AppDictation, InstallsIntoTheDelegateAndTheShortcutActions)
{
    qputenv("ORDELLA_APPCAST_URL", "http://127.0.0.1:9/appcast.xml");
    SystemServices system;
    system.windowSystem = std::make_shared<FakeWindowSystem>();
    system.keyChordPoster = std::make_shared<FakeKeyChordPoster>();
    // Installed before the delegate is constructed, so everything built after this point sees the
    // fake window system and key-chord poster.
    AppHelpers::installSystemServices(std::move(system));

    AppServices services;
    services.dictation.uploaderFactory = std::make_unique<FakeUploaderFactory>();
    services.dictation.aiExecutor = std::make_unique<FakeAI>();
    // The services were moved in, so the delegate now owns both fakes.
    auto delegate = std::make_unique<AppDelegate>(std::move(services));
    {
        // Scoped so that the flow is destroyed at the closing brace and the checks after it see
        // the delegate without a flow.
        AppDictation dictation(*delegate);
        dictation.install();
        EXPECT_EQ(InputServices::inputHooks().actionHandler, dictation.actionHandler());

        delegate->setupMenuWithTranslation();
        drainEvents();
        // Setting up the translation menu puts the flow's controller into processing, and the
        // delegate and its tray image mirror that state.
        EXPECT_EQ(dictation.flow().controller().appStatus(), AppActivity::processing);
        EXPECT_EQ(delegate->appStatus(), AppActivity::processing);
        EXPECT_EQ(delegate->statusImageName(), QStringLiteral("raspozn_status"));

        const auto initiated = QUuid::createUuid();
        AppState::shared().setLastGloballyInitiatedRequestID(initiated);
        // A cancel through the delegate records the last globally initiated request ID as the
        // cancelled one and returns the status to idle.
        delegate->cancelRecordingAndProcessing();
        drainEvents();
        EXPECT_EQ(delegate->appStatus(), AppActivity::idle);
        EXPECT_EQ(delegate->statusImageName(), QStringLiteral("micro_status"));
        EXPECT_EQ(AppState::shared().lastGloballyCancelledRequestID(), std::optional<QUuid>(initiated));

        // A recording shortcut's press and release go through the shortcut layer's stored recording callback.
        QStringList routed;
        // Records each routed call as "start" or "stop", the action's raw value and " row" when a
        // shortcut row came with it.
        KeyboardShortcutManager::shared().onRecordingShortcut = [&routed](bool start, ShortcutAction action,
                                                                          const std::optional<QString> &,
                                                                          const std::shared_ptr<UserShortcut> &row) {
            routed << (start ? QStringLiteral("start ") : QStringLiteral("stop ")) + rawValue(action) +
                          (row ? QStringLiteral(" row") : QString());
        };
        auto row = delegate->viewContext()->insertNewObject<UserShortcut>();
        row->setShortcutActionRawValue(rawValue(ShortcutAction::recordAndTranscribe));
        row->setHold(true);
        dictation.actionHandler()->handleRecording(true, ShortcutAction::recordAndTranscribe, std::nullopt, row);
        dictation.actionHandler()->handleRecordingKeyUp(true, ShortcutAction::recordAndTranscribe, std::nullopt, row);
        drainEvents();
        EXPECT_EQ(routed, (QStringList{QStringLiteral("start recordAndTranscribe row"),
                                       QStringLiteral("stop recordAndTranscribe row")}));
        // Cleared because the lambda holds a reference to the local list, which dies at the end of
        // this block.
        KeyboardShortcutManager::shared().onRecordingShortcut = {};

        // No overlay panels yet (the application is still launching): a press is ignored.
        dictation.actionHandler()->handleRecording(true, ShortcutAction::recordAndTranscribe, std::nullopt, nullptr);
        drainEvents();
        EXPECT_EQ(delegate->appStatus(), AppActivity::idle);
        // The press created no dictation request either.
        EXPECT_FALSE(dictation.flow().controller().hasDictationRequest());
    }
    // Gone with the flow: the delegate and the shortcut layer no longer reach it, and the delegate has no
    // state transitions of its own.
    EXPECT_FALSE(InputServices::inputHooks().actionHandler);
    // Without the flow the same menu setup leaves the status at idle.
    delegate->setupMenuWithTranslation();
    drainEvents();
    EXPECT_EQ(delegate->appStatus(), AppActivity::idle);
    EXPECT_EQ(delegate->statusImageName(), QStringLiteral("micro_status"));
}

} // namespace
