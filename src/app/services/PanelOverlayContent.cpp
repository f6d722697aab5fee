/*
 * Builds the view shown inside an overlay window for each overlay type, and holds the radial
 * menu's model. That model is created lazily from the AI catalogue provider. The floating button's
 * menu actions reach the application delegate when there is one. The recording overlay is tied to
 * the delegate's recorder, or to a fallback recorder when there is none. The static click actions
 * end a recording by running the active shortcut's key-up or key-down action.
 */
#include "app/services/PanelOverlayContent.h"

#include "app/AppDelegate.h"
#include "app/AppState.h"
#include "audio/RecordingAudio.h"
#include "core/LogManager.h"
#include "core/UserDefaults.h"
#include "core/store/UserShortcut.h"
#include "input/UserShortcutQueries.h"
#include "overlays/AirButtonView.h"
#include "overlays/FloatingRecordView.h"
#include "overlays/FloatingRecordViewModel.h"
#include "overlays/IntelligizingOverlayView.h"
#include "overlays/TranscribingOverlayView.h"
#include "overlays/VoiceWaveformOverlayView.h"
#include "overlays/VoiceWaveformView.h"

#include <QApplication>

namespace {

void log(LogLevel level, const QString &text)
{
    LogManager::shared().log(level, text);
}

AirButtonMenuActions airButtonMenuActions()
{
    AirButtonMenuActions actions;
    // The setting is turned off first. Then the current overlay is removed, without force and
    // without keeping the app's focus.
    actions.hideFloatingButton = [] {
        UserDefaults::standard().setValue(QStringLiteral("floatingButtonActivation"), false);
        if (AppDelegate *delegate = AppDelegate::shared())
            delegate->services().overlays->removeOverlay(false, false);
    };
    actions.hideAirButton = [](std::chrono::seconds interval) {
        if (AppDelegate *delegate = AppDelegate::unwrappedAppDelegate())
            delegate->services().overlays->hideAirButton(interval);
    };
    // The window opens on a later event-loop turn, after the menu's action has returned. The
    // delegate is the timer's context, so Qt drops the call if the delegate is destroyed first.
    actions.showMainWindow = [](ContentViewTab tab) {
        if (AppDelegate *delegate = AppDelegate::unwrappedAppDelegate())
            QTimer::singleShot(0, delegate, [delegate, tab] { delegate->showMainWindow(tab); });
    };
    actions.mics = [] {
        AppDelegate *delegate = AppDelegate::shared();
        return delegate ? delegate->services().microphone->mics() : QList<MicDevice>();
    };
    // Nothing happens without a delegate. With one, the chosen name is stored before the input
    // device is switched.
    actions.setSystemDefaultInputDevice = [](const MicDevice &device) {
        if (AppDelegate *delegate = AppDelegate::unwrappedAppDelegate()) {
            UserDefaults::standard().setValue(QStringLiteral("userSelectedMicDeviceName"), device.name);
            delegate->services().microphone->setSystemDefaultInputDevice(device);
        }
    };
    // Without a delegate the application quits at once instead of going through the delegate's
    // quit request.
    actions.quit = [] {
        if (AppDelegate *delegate = AppDelegate::shared())
            delegate->requestQuit(QStringLiteral("the floating button's menu"));
        else
            QApplication::quit();
    };
    return actions;
}

} // namespace

PanelOverlayContent::PanelOverlayContent(CatalogueProvider catalogue) : m_catalogue(std::move(catalogue)) {}

PanelOverlayContent::~PanelOverlayContent() = default;

void PanelOverlayContent::cancelRecordingAndProcessing()
{
    if (AppDelegate *delegate = AppDelegate::unwrappedAppDelegate())
        delegate->callCancelRecordingAndProcessing();
}

void PanelOverlayContent::endRecording()
{
    const auto shortcut = AppState::shared().currentlyActiveUserShortcut();
    if (!shortcut)
        return;
    // For a shortcut with hold() set, ending runs its key-up action; otherwise the key-down action
    // runs again, as a second press would.
    const auto action =
        shortcut->hold() ? UserShortcutQueries::keyUpAction(shortcut) : UserShortcutQueries::keyDownAction(shortcut);
    action();
}

void PanelOverlayContent::prepare()
{
    // Builds the model at most once. An existing model or an empty provider stops here. If the
    // provider gives null, nothing is built and a later call tries again.
    if (m_menuModel || !m_catalogue)
        return;
    if (IntelligenceViewModel *catalogue = m_catalogue())
        m_menuModel = std::make_unique<FloatingRecordViewModel>(*catalogue, UserDefaults::standard());
}

std::unique_ptr<OverlayContentView> PanelOverlayContent::make(OverlayType type, int size)
{
    switch (type) {
    case OverlayType::button:
        return std::make_unique<AirButtonView>(UserDefaults::standard(), airButtonMenuActions());
    case OverlayType::recording:
        return makeRecording(size);
    case OverlayType::transcribing:
        return std::make_unique<TranscribingOverlayView>();
    case OverlayType::intelligizing:
        return std::make_unique<IntelligizingOverlayView>(UserDefaults::standard());
    }
    // Reached only for a value outside the four listed types.
    return nullptr;
}

std::unique_ptr<OverlayContentView> PanelOverlayContent::makeRecording(int size)
{
    auto model = std::make_unique<VoiceWaveformOverlayView>(UserDefaults::standard());
    const AppDelegate *delegate = AppDelegate::shared();
    RecordingAudio *audio = delegate ? delegate->recordAudio() : nullptr;
    if (audio) {
        model->connect(audio);
    } else {
        log(LogLevel::error,
            QStringLiteral("OverlayScreenController.addOverlayImage() - recordAudio is nil! Using fallback"));
        // A recorder that is never started: the time still counts, the bars stay at rest.
        auto fallback = std::make_unique<RecordingAudio>(QStringLiteral("/tmp/fallback.wav"), model.get());
        model->connect(fallback.release());
    }
    // Read before the model moves into the view, since `model` is empty after the move.
    const bool aiTools = model->floatingRecordShowAITools();
    auto view = std::make_unique<VoiceWaveformView>(std::move(model));
    view->resize(size, size);
    // Called here as well, so the radial menu can appear once a catalogue exists, even if earlier
    // attempts found none.
    prepare();
    // The radial menu is added only when the settings ask for AI tools and a menu model exists.
    // Its cancel and end actions are this class's static click actions.
    if (aiTools && m_menuModel) {
        RadialMenuActions actions;
        actions.cancelRecordingAndProcessing = &PanelOverlayContent::cancelRecordingAndProcessing;
        actions.activateRecordAndTranscribeShortcut = [] { AppState::shared().activateRecordAndTranscribeShortcut(); };
        actions.activateSessionShortcut = [](const QString &id) { AppState::shared().activateSessionShortcut(id); };
        actions.endRecordingThroughActiveShortcut = &PanelOverlayContent::endRecording;
        view->setRadialMenu(new FloatingRecordView(*m_menuModel, std::move(actions), size));
    }
    // The success line is logged only when the delegate's recorder was used.
    if (audio)
        log(LogLevel::info,
            QStringLiteral(
                "OverlayScreenController.addOverlayImage() - VoiceWaveformOverlayView created successfully"));
    return view;
}
