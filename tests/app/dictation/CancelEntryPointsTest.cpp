#include "RealAIHarness.h"

#include "app/AppDelegate.h"
#include "app/AppMenuBar.h"
#include "app/ShellTestSupport.h"
#include "app/dictation/AppDictation.h"
#include "app/services/PanelOverlayContent.h"
#include "core/system/SystemServices.h"
#include "doubles/FakeWindowSystem.h"
#include "overlays/FloatingRecordView.h"
#include "overlays/OverlayContentView.h"
#include "overlays/OverlaySettings.h"

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

namespace {

// The ways a user cancels, each reached through the handler its click runs, in that handler's order.
enum class EntryPoint {
    trayMenu,            // the status menu's Cancel entry: queues the cancel, then returns to idle at once
    taskbarMenu,         // the taskbar menu's first entry while a dictation runs
    overlayCancelButton, // the ❌ of the recording, transcribing and AI-processing overlays
    floatingButtonMenu,  // the stop entry of the radial menu around the recording overlay
};

class CancelEntryPointTest;
using Step = std::function<void(CancelEntryPointTest &)>;

struct CancelCase {
    const char *name;
    Step waitingRun; // an AI run started before the dictation, waiting for a slow server
    Step dictation;  // brings the dictation to the stage where the user cancels (nothing: none in flight)
    EntryPoint entry;
    Step afterClick; // what the outside world delivers right after the click, before the event loop turns
    QStringList inserted;
    QString editor;       // the results window's editor afterwards; empty: the window is gone
    QStringList requests; // how the AI server ended each request: "ok" answered, "client_gone" left
};

// A launched application delegate whose dictation entry points run the harness's flow, beside the real
// AI executor and results window.
class CancelEntryPointTest : public RealAITest, public ::testing::WithParamInterface<CancelCase> {
public:
    void SetUp() override
    {
        RealAITest::SetUp();
        if (HasFatalFailure())
            return;
        // A feed nobody answers: the start-up update check fails at once and quietly.
        qputenv("ORDELLA_APPCAST_URL", "http://127.0.0.1:9/appcast.xml");
        SystemServices system;
        system.windowSystem = std::make_shared<FakeWindowSystem>();
        AppHelpers::installSystemServices(std::move(system));
        delegate = std::make_unique<AppDelegate>(ShellTest::makeServices(journal, doubles));
        delegate->setDictationHooks(AppDictation::delegateHooks(h->controller(), h->continuousSpeech));
        delegate->applicationDidFinishLaunching();
        ASSERT_TRUE(QTest::qWaitFor([this] { return delegate->mainWindow() != nullptr; }, 5000));
        DictationHarness::drain();
    }
    void TearDown() override
    {
        UserDefaults::standard().remove(OverlaySettings::showAITools);
        delegate.reset();
        RealAITest::TearDown();
    }

    void click(EntryPoint entry)
    {
        switch (entry) {
        case EntryPoint::trayMenu: {
            delegate->menu().menuWillOpen();
            QAction *cancel = delegate->menu().cancelMenuItem();
            ASSERT_TRUE(cancel->isVisible());
            cancel->trigger();
            return;
        }
        case EntryPoint::taskbarMenu: {
            QMenu *dock = delegate->dockMenu();
            emit dock->aboutToShow();
            QAction *cancel = dock->actions().first();
            ASSERT_TRUE(cancel->text().startsWith(QStringLiteral("CANCEL"))) << cancel->text().toStdString();
            cancel->trigger();
            return;
        }
        case EntryPoint::overlayCancelButton:
            // The action every overlay's ❌ region runs (the overlay tests click the region itself).
            PanelOverlayContent::cancelRecordingAndProcessing();
            return;
        case EntryPoint::floatingButtonMenu: {
            // The recording overlay as the application builds it, with its radial menu.
            UserDefaults::standard().setValue(OverlaySettings::showAITools, true);
            PanelOverlayContent content([this] { return catalogue.get(); });
            const std::unique_ptr<OverlayContentView> overlay = content.make(OverlayType::recording, 112);
            auto *menu = overlay->findChild<FloatingRecordView *>();
            ASSERT_NE(menu, nullptr);
            // The menu's entries arrive from the AI catalogue on a later turn.
            const auto stop = [menu]() -> std::function<void()> {
                for (const auto &region : menu->hitRegions()) {
                    if (region.id == QStringLiteral("radial-") + PickerItemWrapper::kStopId)
                        return region.action;
                }
                return {};
            };
            ASSERT_TRUE(QTest::qWaitFor([&] { return bool(stop()); }, 5000)) << "the radial menu has no stop entry";
            stop()();
            return;
        }
        }
    }

    ShellTest::Journal journal = std::make_shared<QStringList>();
    ShellTest::Doubles doubles;
    std::unique_ptr<AppDelegate> delegate;
};

TEST_P(CancelEntryPointTest, TheCancelEndsTheDictationInFlightAlone)
{
    const CancelCase &c = GetParam();
    c.waitingRun(*this);
    c.dictation(*this);
    const bool dictationInFlight = h->controller().hasDictationRequest();
    const std::size_t uploads = h->uploader.requests.size();
    click(c.entry);
    if (HasFatalFailure())
        return;
    c.afterClick(*this);

    const auto delivered = [&] { return h->inserter.injected == c.inserted && editorText() == c.editor; };
    const bool reached = QTest::qWaitFor(delivered, 15000);
    settle(c.requests.size());
    EXPECT_EQ(h->inserter.injected, c.inserted);
    EXPECT_EQ(editorText(), c.editor);
    EXPECT_EQ(completionVerdicts(), c.requests);
    EXPECT_TRUE(reached);
    EXPECT_EQ(h->status(), AppActivity::idle);
    EXPECT_FALSE(h->controller().hasDictationRequest());
    // The dictation's upload was cancelled; a recording cancelled before its upload never makes one.
    if (dictationInFlight) {
        EXPECT_EQ(h->appState.cancelled, h->appState.initiated);
        EXPECT_EQ(h->uploader.cancels, 1);
        EXPECT_EQ(h->uploader.requests.size(), uploads);
    }
}

const QString kSelected = QStringLiteral("Selected Text");
const QString kDraft = QStringLiteral("draft words");

// Copy-text on the selection, its answer to be pasted.
void copyTextRun(CancelEntryPointTest &t)
{
    t.slowServers();
    t.h->clipboard.selection = kSelected;
    t.h->press(DictationHarness::shortcut(ShortcutAction::copyTextAndAskAI, true, itemId(BuiltInPrompt::askAI),
                                          QStringLiteral("paste")));
}

// A left click in the results window: the window closes and the answer is to be pasted.
void leftClickRun(CancelEntryPointTest &t)
{
    t.slowServers();
    t.results->openIntelligenceResultsWindow(kDraft);
    t.view()->runItemAndClose(itemId(BuiltInPrompt::askAI), itemId(BuiltInPrompt::askAI));
}

// A right click in the results window: the answer is to replace the editor's text.
void rightClickRun(CancelEntryPointTest &t)
{
    t.slowServers();
    t.results->openIntelligenceResultsWindow(kDraft);
    t.view()->runItemWithoutClosing(itemId(BuiltInPrompt::askAI));
}

void recording(CancelEntryPointTest &t)
{
    t.h->press(DictationHarness::shortcut(ShortcutAction::recordAndTranscribe));
    ASSERT_EQ(t.h->status(), AppActivity::recording);
}

// Recorded and uploading: the transcription server has not answered yet.
void processing(CancelEntryPointTest &t)
{
    t.h->recordAndUpload(DictationHarness::shortcut(ShortcutAction::recordAndTranscribe));
    ASSERT_EQ(t.h->status(), AppActivity::processing);
}

// Transcribed, its own AI item waiting at the AI server beside the run already there.
void processingWithItsOwnAIRun(CancelEntryPointTest &t)
{
    t.untilRequestsLeave();
    t.h->recordAndUpload(DictationHarness::shortcut(ShortcutAction::recordAndProcessWithAI, true, t.addPreset()));
    t.h->uploader.reply(DictationHarness::transcript(QStringLiteral("dictated")));
    t.untilRequestsLeave();
    ASSERT_EQ(t.h->status(), AppActivity::processing);
}

void noDictation(CancelEntryPointTest &t)
{
    t.untilRequestsLeave();
}

// The transcript was already on its way: it arrives before the queued cancel runs.
void transcriptArrives(CancelEntryPointTest &t)
{
    t.h->uploader.lastCallbacks.result(DictationHarness::transcript(QStringLiteral("dictated")), std::nullopt,
                                       std::nullopt);
}

// The stopped recorder reports its file once the cancel has run.
void recordingFileArrives(CancelEntryPointTest &t)
{
    DictationHarness::drain();
    t.h->recorders.last()->finish();
}

void nothing(CancelEntryPointTest &) {}

const QStringList kAnswered{QStringLiteral("ok")};

INSTANTIATE_TEST_SUITE_P(
    EntryPoints, CancelEntryPointTest,
    ::testing::Values(CancelCase{"trayMenuWhileProcessing",
                                 copyTextRun,
                                 processing,
                                 EntryPoint::trayMenu,
                                 transcriptArrives,
                                 {QStringLiteral("SELECTED TEXT")},
                                 QString(),
                                 kAnswered},
                      CancelCase{"trayMenuWhileRecording",
                                 leftClickRun,
                                 recording,
                                 EntryPoint::trayMenu,
                                 recordingFileArrives,
                                 {QStringLiteral("DRAFT WORDS")},
                                 QString(),
                                 kAnswered},
                      // The dictation's own AI run ends with it; the left click's is answered and pasted.
                      CancelCase{"trayMenuWhileTheDictationsAIRuns",
                                 leftClickRun,
                                 processingWithItsOwnAIRun,
                                 EntryPoint::trayMenu,
                                 nothing,
                                 {QStringLiteral("DRAFT WORDS")},
                                 QString(),
                                 (QStringList{QStringLiteral("client_gone"), QStringLiteral("ok")})},
                      CancelCase{"taskbarMenuWhileProcessing",
                                 rightClickRun,
                                 processing,
                                 EntryPoint::taskbarMenu,
                                 transcriptArrives,
                                 {},
                                 QStringLiteral("DRAFT WORDS"),
                                 kAnswered},
                      CancelCase{"taskbarMenuWhileRecording",
                                 copyTextRun,
                                 recording,
                                 EntryPoint::taskbarMenu,
                                 recordingFileArrives,
                                 {QStringLiteral("SELECTED TEXT")},
                                 QString(),
                                 kAnswered},
                      CancelCase{"overlayCancelButtonWhileProcessing",
                                 copyTextRun,
                                 processing,
                                 EntryPoint::overlayCancelButton,
                                 transcriptArrives,
                                 {QStringLiteral("SELECTED TEXT")},
                                 QString(),
                                 kAnswered},
                      CancelCase{"overlayCancelButtonWhileRecording",
                                 rightClickRun,
                                 recording,
                                 EntryPoint::overlayCancelButton,
                                 recordingFileArrives,
                                 {},
                                 QStringLiteral("DRAFT WORDS"),
                                 kAnswered},
                      CancelCase{"floatingButtonMenuWhileRecording",
                                 leftClickRun,
                                 recording,
                                 EntryPoint::floatingButtonMenu,
                                 recordingFileArrives,
                                 {QStringLiteral("DRAFT WORDS")},
                                 QString(),
                                 kAnswered},
                      // With no dictation in flight the AI-processing overlay's ❌ ends the run it shows.
                      CancelCase{"overlayCancelButtonWithNoDictation",
                                 leftClickRun,
                                 noDictation,
                                 EntryPoint::overlayCancelButton,
                                 nothing,
                                 {},
                                 QString(),
                                 {QStringLiteral("client_gone")}}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
