#include "app/services/PanelOverlayServices.h"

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
#include "overlays/PlainOverlayView.h"
#include "platform/WindowShapes.h"

#include <QTimer>

namespace {

void cancelRecordingAndProcessing()
{
    if (AppDelegate *delegate = AppDelegate::unwrappedAppDelegate())
        QTimer::singleShot(0, delegate, [delegate] { delegate->cancelRecordingAndProcessing(); });
}

// Ends the recording as the shortcut that started it would.
void endRecording()
{
    const auto shortcut = AppState::shared().currentlyActiveUserShortcut();
    if (!shortcut)
        return;
    const auto action =
        shortcut->hold() ? UserShortcutQueries::keyUpAction(shortcut) : UserShortcutQueries::keyDownAction(shortcut);
    action();
}

// A tap on the floating button toggles a plain voice-to-text dictation.
void floatingButtonTapped()
{
    LogManager::shared().log(LogLevel::info, QStringLiteral("AirButtonView tapped, calling action"));
    AppState::shared().setCurrentlyActiveUserShortcut(SessionShortcutBuilder::makeRecordAndTranscribeShortcut());
    if (const auto shortcut = AppState::shared().currentlyActiveUserShortcut())
        UserShortcutQueries::keyDownAction(shortcut)();
}

OverlayDisplayHooks displayHooks()
{
    OverlayDisplayHooks hooks;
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

PanelOverlayServices::PanelOverlayServices(std::unique_ptr<WindowShapes> shapes) : m_shapes(std::move(shapes))
{
    if (!m_shapes)
        m_shapes = WindowShapes::create();
}

PanelOverlayServices::~PanelOverlayServices() = default;

void PanelOverlayServices::buildOverlayPanels()
{
    OverlayServices::buildOverlayPanels();
    OverlayActions actions;
    actions.cancel = cancelRecordingAndProcessing;
    actions.endRecording = endRecording;
    actions.buttonTap = floatingButtonTapped;
    actions.dragEnded = [this](const QPoint &origin) {
        if (m_display)
            m_display->overlayDropped(origin);
    };
    m_screens = std::make_unique<OverlayScreenController>(
        HitTestManager::shared(), *m_shapes, std::move(actions),
        [](OverlayType type, int) { return std::make_unique<PlainOverlayView>(type); });
    m_display = std::make_unique<OverlayDisplayController>(*m_screens, UserDefaults::standard(), displayHooks());
    m_screens->showAllPanels();
    m_screens->resetMouseHandling();
    m_display->restoreHiddenAirButton();
}

bool PanelOverlayServices::hasOverlayPanels() const
{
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
