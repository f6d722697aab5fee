/*
 * Implements the overlay services. Building the panels creates a screen controller over the
 * hit-test manager, the window shapes and the content factory, then a display controller that
 * decides what is shown where. Until buildOverlayPanels() runs, the show, remove, hide,
 * screen-change and wake calls do nothing. The one exception is showOverlay, which falls back to
 * the base class; that only calls removeOverlay, which is itself a no-op here without a display.
 */
#include "app/services/PanelOverlayServices.h"

#include "app/services/PanelOverlayContent.h"

#include "app/AppDelegate.h"
#include "app/AppState.h"
#include "core/LogManager.h"
#include "core/UserDefaults.h"
#include "core/store/UserShortcut.h"
#include "core/system/FrontmostApplication.h"
#include "input/SessionShortcutBuilder.h"
#include "input/UserShortcutQueries.h"
#include "overlays/HitTestManager.h"
#include "overlays/OverlayDisplayController.h"
#include "overlays/OverlayScreenController.h"
#include "platform/WindowShapes.h"

#include <QTimer>

namespace {

// A tap on the floating button toggles a plain voice-to-text dictation.
void floatingButtonTapped()
{
    LogManager::shared().log(LogLevel::info, QStringLiteral("AirButtonView tapped, calling action"));
    // The active shortcut is replaced by a new record-and-transcribe one. It is then read back
    // from the state, so the key-down runs only on what the state holds.
    AppState::shared().setCurrentlyActiveUserShortcut(SessionShortcutBuilder::makeRecordAndTranscribeShortcut());
    if (const auto shortcut = AppState::shared().currentlyActiveUserShortcut())
        UserShortcutQueries::keyDownAction(shortcut)();
}

OverlayDisplayHooks displayHooks()
{
    OverlayDisplayHooks hooks;
    // Without a delegate the overlays treat the app as idle.
    hooks.appStatus = [] {
        const AppDelegate *delegate = AppDelegate::shared();
        return delegate ? delegate->appStatus() : AppActivity::idle;
    };
    hooks.capturePreviouslyActiveApp = [] {
        if (AppDelegate *delegate = AppDelegate::unwrappedAppDelegate())
            delegate->capturePreviouslyActiveAppIfNeeded();
    };
    hooks.restoreFocusToPreviouslyActiveApp = [] {
        if (AppDelegate *delegate = AppDelegate::unwrappedAppDelegate())
            delegate->restoreFocusToPreviouslyActiveApp();
    };
    hooks.activeWindowFrame = [] { return AppHelpers::getFrontMostApplicationFocusedWindowDimensions(); };
    hooks.screenContainingMouse = [] { return AppHelpers::screenContainingMouse(); };
    hooks.now = [] { return QDateTime::currentDateTimeUtc(); };
    return hooks;
}

} // namespace

PanelOverlayServices::PanelOverlayServices(std::unique_ptr<WindowShapes> shapes)
    : m_shapes(std::move(shapes)), m_content(std::make_unique<PanelOverlayContent>())
{
    // A null argument, the default, gets the shapes from WindowShapes::create().
    if (!m_shapes)
        m_shapes = WindowShapes::create();
}

PanelOverlayServices::~PanelOverlayServices() = default;

void PanelOverlayServices::buildOverlayPanels()
{
    // The base call sets its built flag. This class overrides hasOverlayPanels to look at the
    // screen controller instead.
    OverlayServices::buildOverlayPanels();
    OverlayActions actions;
    actions.cancel = &PanelOverlayContent::cancelRecordingAndProcessing;
    actions.endRecording = &PanelOverlayContent::endRecording;
    actions.buttonTap = floatingButtonTapped;
    // m_display is checked on each drag end, because the display controller is created after these
    // actions are handed to the screen controller.
    actions.dragEnded = [this](const QPoint &origin) {
        if (m_display)
            m_display->overlayDropped(origin);
    };
    // The factory keeps the content object that exists now. setCatalogueProvider replaces
    // m_content, so it must run before this call.
    m_screens = std::make_unique<OverlayScreenController>(
        HitTestManager::shared(), *m_shapes, std::move(actions),
        [content = m_content.get()](OverlayType type, int size) { return content->make(type, size); });
    m_display = std::make_unique<OverlayDisplayController>(*m_screens, UserDefaults::standard(), displayHooks());
    // Panels are shown and mouse handling reset before a hidden floating button is restored. Then
    // the radial menu's model is built if a catalogue is already there.
    m_screens->showAllPanels();
    m_screens->resetMouseHandling();
    m_display->restoreHiddenAirButton();
    m_content->prepare();
}

void PanelOverlayServices::setCatalogueProvider(std::function<IntelligenceViewModel *()> catalogue)
{
    m_content = std::make_unique<PanelOverlayContent>(std::move(catalogue));
}

FloatingRecordViewModel *PanelOverlayServices::menuModel() const
{
    return m_content->menuModel();
}

bool PanelOverlayServices::hasOverlayPanels() const
{
    // Panels count as built once the screen controller exists.
    return m_screens != nullptr;
}

void PanelOverlayServices::showAirButton()
{
    if (m_display)
        m_display->showOverlay(OverlayType::button, false, true);
}

void PanelOverlayServices::showOverlay(OverlayType overlayType, bool preserveAppFocus, bool showWhenIdle)
{
    if (m_display)
        m_display->showOverlay(overlayType, preserveAppFocus, showWhenIdle);
    else
        OverlayServices::showOverlay(overlayType, preserveAppFocus, showWhenIdle);
}

void PanelOverlayServices::removeOverlay(bool force, bool preserveAppFocus)
{
    if (m_display)
        m_display->removeOverlay(force, preserveAppFocus);
}

void PanelOverlayServices::hideAirButton(std::chrono::milliseconds interval)
{
    if (m_display)
        m_display->hideAirButton(interval);
}

// Without a display the change is ignored. The display is the timer's context, so Qt drops the
// queued call if the display is destroyed first.
void PanelOverlayServices::handleScreenParametersChanged()
{
    // On the next turn: Qt finishes updating its screen list first.
    if (m_display)
        QTimer::singleShot(0, m_display.get(), [display = m_display.get()] { display->screenChanged(); });
}

void PanelOverlayServices::handleSystemWake()
{
    if (m_display)
        m_display->refreshOverlaysAfterWake();
}
