/*
 * Decides where and when the overlay windows show an overlay, and runs the timed hiding of the
 * floating button. showOverlay removes what is shown, then defers placeOverlay by one event-loop
 * turn; placeOverlay picks a screen, feeds stored positions and the last-shown state to
 * OverlayPlacement::place, and adds the overlay to that screen's panel. When an overlay replaces
 * one of its own kind, removeOverlay only sets m_clearBeforePlacing, so the clear and the new add
 * happen in the same turn. hideAirButton persists a re-show time so restoreHiddenAirButton can
 * resume the countdown later, and overlayDropped records a dragged position per screen.
 */
#include "overlays/OverlayDisplayController.h"

#include "core/LogManager.h"
#include "core/UserDefaults.h"
#include "overlays/DisplayIdentifier.h"
#include "overlays/DraggablePanel.h"
#include "overlays/OverlayPlacement.h"
#include "overlays/OverlayScreenController.h"
#include "overlays/OverlaySettings.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QScreen>
#include <QThread>

#include <utility>

namespace {
void log(LogLevel level, const QString &text)
{
    LogManager::shared().log(level, text);
}

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Ten significant digits, so a coordinate such as 1234.5 is logged in full instead of at the
// default six.
QString number(double value)
{
    return QString::number(value, 'g', 10);
}
} // namespace

OverlayDisplayController::OverlayDisplayController(OverlayScreenController &screens, UserDefaults &defaults,
                                                   OverlayDisplayHooks hooks, QObject *parent)
    : QObject(parent), m_screens(screens), m_defaults(defaults), m_hooks(std::move(hooks))
{
    // Single-shot and precise: it fires once, when a hidden button is due back.
    m_hideOverlayTimer.setSingleShot(true);
    m_hideOverlayTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_hideOverlayTimer, &QTimer::timeout, this, &OverlayDisplayController::reShowAirButtonAfterTimer);
    // A change of the activation setting cancels a pending re-show, unless hideAirButton is making
    // that change itself, which m_settingActivation marks.
    connect(&m_defaults, &UserDefaults::valueChanged, this, [this](const QString &key) {
        if (key == OverlaySettings::floatingButtonActivation && !m_settingActivation)
            cancelTimedHide();
    });
}

OverlayDisplayController::~OverlayDisplayController() = default;

AppActivity OverlayDisplayController::appStatus() const
{
    // Without an appStatus hook the app counts as idle.
    return m_hooks.appStatus ? m_hooks.appStatus() : AppActivity::idle;
}

int OverlayDisplayController::sizeForOverlayType(OverlayType overlayType) const
{
    // Button overlays take the button size setting; every other type takes the overlay size.
    return m_defaults.intValue(overlayType == OverlayType::button ? OverlaySettings::buttonSize
                                                                  : OverlaySettings::overlaySize);
}

QScreen *OverlayDisplayController::preferredButtonScreen() const
{
    const QString preferred = m_defaults.stringValue(OverlaySettings::buttonPrefersDisplay);
    // Each screen's ID is compared with the saved one; a screen without an ID never matches.
    for (QScreen *screen : QGuiApplication::screens()) {
        const auto id = DisplayIdentifier::uniqueID(screen);
        if (id && *id == preferred) {
            log(LogLevel::info,
                QStringLiteral(
                    "AppDelegate.showOverlay() - Matched saved preferred screen (buttonPrefersDisplayUniqueID): "
                    "Optional(\"%1\")")
                    .arg(*id));
            return screen;
        }
    }
    log(LogLevel::info,
        QStringLiteral("AppDelegate.showOverlay() - No saved preferred screen by uniqueID, returning nil"));
    return nullptr;
}

void OverlayDisplayController::showOverlay(OverlayType overlayType, bool preserveAppFocus, bool showWhenIdle)
{
    const bool onMain = QThread::currentThread() == thread();
    log(LogLevel::info, QStringLiteral("showOverlay() - Called with overlayType: ") + rawValue(overlayType) +
                            QStringLiteral(", on thread: ") +
                            (onMain ? QStringLiteral("main") : QStringLiteral("background")));
    log(LogLevel::info, QStringLiteral("showOverlay() - Removing old overlays before showing new one"));
    // m_replacing and m_replacingWith tell removeOverlay that this removal is part of a
    // replacement: the panels stay mapped, and the clear may move into placeOverlay. Both are
    // reset straight after, so later removals are plain ones.
    m_replacing = true;
    m_replacingWith = overlayType;
    removeOverlay(true, preserveAppFocus);
    m_replacing = false;
    m_replacingWith.reset();
    // Focus was handed back to the previous app during removal before the current one is captured
    // here.
    if (!preserveAppFocus && m_hooks.capturePreviouslyActiveApp)
        m_hooks.capturePreviouslyActiveApp();
    const int size = sizeForOverlayType(overlayType);
    // Recorded before the deferral, so a removal or screen change in between already knows what is
    // being shown.
    m_lastShownOverlayType = overlayType;
    // Placement waits one event-loop turn; the size is fixed now, at the call.
    QTimer::singleShot(0, this,
                       [this, overlayType, size, showWhenIdle] { placeOverlay(overlayType, size, showWhenIdle); });
}

void OverlayDisplayController::placeOverlay(OverlayType overlayType, int size, bool showWhenIdle)
{
    // The windows left mapped by the removal and not filled again go, whichever way this ends.
    const auto unmapEmpty = qScopeGuard([this] { m_screens.unmapEmptyPanels(); });
    // Cleared and filled again in this one turn of the event loop: no click can fall in between. The
    // overlay replaced goes before the new one is added, and on every way out that adds none.
    bool clearPending = std::exchange(m_clearBeforePlacing, false);
    // Clears at most once: whichever of the explicit calls below or the exit guard runs first does
    // it, and the rest do nothing.
    const auto clearReplaced = [this, &clearPending] {
        if (std::exchange(clearPending, false))
            clearPanels(true);
    };
    const auto clearOnExit = qScopeGuard(clearReplaced);
    const std::optional<QRect> window = m_hooks.activeWindowFrame ? m_hooks.activeWindowFrame() : std::nullopt;
    // Screen order: the saved preferred screen, then the one under the mouse, then the primary
    // screen.
    QScreen *screen = preferredButtonScreen();
    if (!screen && m_hooks.screenContainingMouse)
        screen = m_hooks.screenContainingMouse();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen) {
        log(LogLevel::error,
            QStringLiteral("AppDelegate.showOverlay() - unable to get windowPosition, centerScreen or focusedScreen"));
        return;
    }
    const QString key = DisplayIdentifier::uniqueID(screen).value_or(QString());
    const bool activation = m_defaults.boolValue(OverlaySettings::floatingButtonActivation);

    OverlayPlacement::Input input;
    input.type = overlayType;
    input.size = size;
    input.overlaySize = m_defaults.intValue(OverlaySettings::overlaySize);
    input.floatingRecordButtonSize = m_defaults.intValue(OverlaySettings::buttonSize);
    input.floatingButtonActivation = activation;
    input.appStatus = appStatus();
    input.screen = screen->geometry();
    const auto positions = m_defaults.dictionary<QString>(OverlaySettings::positionPerScreen);
    if (positions.contains(key))
        input.storedPositionName = positions.value(key);
    // A dragged point counts only while the floating button is active.
    if (activation) {
        if (const auto dragged = OverlaySettings::draggedPoint(m_defaults, key))
            input.draggedPoint = *dragged;
    }
    input.activeWindowFrame = window;
    // The last type, center, size and position let placement follow on from the overlay shown
    // before.
    input.lastShownOverlayType = m_lastShownOverlayType;
    input.lastOverlayCenter = m_lastOverlayCenter;
    input.lastOverlaySize = m_lastOverlaySize;
    input.currentPosition = m_currentOverlayPosition;
    const OverlayPlacement::Result placed = OverlayPlacement::place(input);

    // The panels learn the activation and AI-tools settings before any overlay is added.
    m_screens.setFloatingButtonActivation(activation);
    m_screens.setFloatingRecordShowAITools(m_defaults.boolValue(OverlaySettings::showAITools));
    OverlayViewController *panel = m_screens.panelFor(screen);

    // Continuous speech uses the bottom-right origin from the placement and skips both the idle
    // check and the same-button shortcut below.
    if (placed.continuousSpeech) {
        log(LogLevel::info,
            QStringLiteral("AppDelegate.showOverlay() - continuousSpeechActive → forcing overlay at bottom-right: (") +
                number(placed.canvasOrigin.x()) + QStringLiteral(", ") + number(placed.canvasOrigin.y()) +
                QStringLiteral(") on screen '") + screen->name() + u'\'');
        // The position is recorded even when no panel is found.
        m_currentOverlayPosition = placed.canvasOrigin;
        if (!panel) {
            log(LogLevel::error, QStringLiteral("AppDelegate.showOverlay() - unable to get drawViewController"));
            return;
        }
        clearReplaced();
        panel->addOverlayImage(placed.windowFrame.x(), placed.windowFrame.y(), overlayType, size);
        emit overlayDisplayed(overlayType, placed.windowFrame);
        return;
    }
    if (activation && !input.draggedPoint)
        log(LogLevel::info,
            QStringLiteral(
                "AppDelegate.showOverlay() - Air Button active but no dragged position, defaulting to screen "
                "center"));
    if (placed.position) {
        const QString name = rawValue(*placed.position);
        log(LogLevel::info,
            QStringLiteral("AppDelegate.showOverlay() - Using Animation Position: overlay=") +
                (input.storedPositionName ? QStringLiteral("Optional(\"%1\")").arg(*input.storedPositionName)
                                          : QStringLiteral("nil")) +
                QStringLiteral(", position=") + name);
        if (*placed.position == OverlayPosition::appBottomRight && !window)
            log(LogLevel::info,
                QStringLiteral("AppDelegate.showOverlay() - no active window, using screenBottomRight"));
        log(LogLevel::info, QStringLiteral("AppDelegate.showOverlay() - Animation Position: .") + name +
                                QStringLiteral(", x=") + number(placed.canvasOrigin.x()) + QStringLiteral(", y=") +
                                number(placed.canvasOrigin.y()));
    }
    m_currentOverlayPosition = placed.canvasOrigin;
    log(LogLevel::info, QStringLiteral("AppDelegate.showOverlay() - overlaying screen '") + screen->name() +
                            QStringLiteral("' with image named '") + rawValue(overlayType) + u'\'');
    if (!panel) {
        log(LogLevel::error, QStringLiteral("AppDelegate.showOverlay() - unable to get drawViewController"));
        return;
    }
    // Unless showWhenIdle, an idle app shows nothing; a pending clear still runs through the exit
    // guard.
    if (!showWhenIdle && appStatus() == AppActivity::idle) {
        log(LogLevel::warning, QStringLiteral("AppDelegate.showOverlay() - app is idle, skipping overlay"));
        return;
    }
    // Center and size are kept only for overlays actually shown, for the next placement.
    m_lastOverlayCenter = placed.center();
    m_lastOverlaySize = size;
    // The shortcut needs a pending clear, a button, this panel showing only the button while every
    // other panel shows nothing, and the very same frame.
    if (clearPending && overlayType == OverlayType::button && showsOnlyOn(*panel, OverlayType::button) &&
        panel->panel().geometry() == placed.windowFrame) {
        // The same button where it is already: built anew, it would close a menu opened from it.
        clearPending = false;
        log(LogLevel::info, QStringLiteral("AppDelegate.showOverlay() - the button is there already, kept"));
        panel->keepOverlay();
    } else {
        clearReplaced();
        panel->addOverlayImage(placed.windowFrame.x(), placed.windowFrame.y(), overlayType, size);
    }
    emit overlayDisplayed(overlayType, placed.windowFrame);
}

void OverlayDisplayController::removeOverlay(bool force, bool preserveAppFocus)
{
    log(LogLevel::info, QStringLiteral("AppDelegate.removeOverlay(force: ") + boolText(force) +
                            QStringLiteral(", preserveAppFocus: ") + boolText(preserveAppFocus) +
                            QStringLiteral(") - overlayScreenController: OverlayScreenController - panels: ") +
                            QString::number(m_screens.panels().size()));
    // Focus goes back even when the removal itself is skipped below.
    if (!preserveAppFocus && m_hooks.restoreFocusToPreviouslyActiveApp)
        m_hooks.restoreFocusToPreviouslyActiveApp();
    // Unless forced, an active floating button turns removal into showing the button again.
    if (!force && m_defaults.boolValue(OverlaySettings::floatingButtonActivation)) {
        log(LogLevel::info, QStringLiteral("AppDelegate.removeOverlay() - Skipping removal of overlays as Floating "
                                           "Button is activated, showing Button instead"));
        showAirButton();
        return;
    }
    // The position is forgotten; the last type is kept only for the button, so screenChanged
    // re-shows a button and nothing else.
    m_currentOverlayPosition.reset();
    if (m_lastShownOverlayType != OverlayType::button)
        m_lastShownOverlayType.reset();
    // A replacement by the only kind on screen defers the clear to placeOverlay, which clears and
    // adds in one turn. Example: showOverlay(button) while only buttons show sets the flag and
    // returns with every panel intact.
    if (m_replacingWith && showsOnly(*m_replacingWith)) {
        m_clearBeforePlacing = true;
        return;
    }
    m_clearBeforePlacing = false;
    // During a replacement the windows stay mapped for the new overlay; placeOverlay unmaps the
    // ones left empty.
    clearPanels(m_replacing);
}

void OverlayDisplayController::clearPanels(bool keepMapped)
{
    // The regions are shared by every window: the old ones all go before any new one is added.
    for (const auto &[screen, panel] : m_screens.panels())
        panel->clearOverlay(keepMapped);
}

bool OverlayDisplayController::showsOnlyOn(const OverlayViewController &panel, OverlayType overlayType) const
{
    for (const auto &[screen, other] : m_screens.panels()) {
        const std::optional<OverlayType> type = other->shownOverlayType();
        // This panel must show exactly overlayType, and every other panel nothing at all.
        if (other.get() == &panel ? type != overlayType : type.has_value())
            return false;
    }
    return true;
}

bool OverlayDisplayController::showsOnly(OverlayType overlayType) const
{
    bool shown = false;
    for (const auto &[screen, panel] : m_screens.panels()) {
        const std::optional<OverlayType> type = panel->shownOverlayType();
        // Any other type shown rules it out; no overlay shown anywhere also gives false.
        if (type && *type != overlayType)
            return false;
        shown = shown || type.has_value();
    }
    return shown;
}

void OverlayDisplayController::showAirButton()
{
    // Deferred one turn; showWhenIdle is true so the button shows while idle, and focus is not
    // preserved, so the active app is captured again.
    QTimer::singleShot(0, this, [this] { showOverlay(OverlayType::button, false, true); });
}

void OverlayDisplayController::hideAirButton(std::chrono::milliseconds interval)
{
    // A countdown already running is replaced by this one.
    m_hideOverlayTimer.stop();
    {
        // The rollback resets the flag once setValue returns, so only this write skips
        // cancelTimedHide.
        const QScopedValueRollback own(m_settingActivation, true);
        m_defaults.setValue(OverlaySettings::floatingButtonActivation, false);
    }
    const QDateTime now = m_hooks.now ? m_hooks.now() : QDateTime::currentDateTimeUtc();
    // The due time is stored as UTC ISO text with milliseconds, so it can be read back after a
    // restart.
    m_defaults.setValue(kReshowTimeKey, now.addMSecs(interval.count()).toUTC().toString(Qt::ISODateWithMs));
    // Written out at once, before removal and the timer start.
    m_defaults.sync();
    // Not forced, but activation is now off, so the overlays really go instead of the button being
    // re-shown.
    removeOverlay(false, false);
    m_hideOverlayTimer.start(interval);
}

void OverlayDisplayController::restoreHiddenAirButton()
{
    // No key: nothing is pending.
    if (!m_defaults.contains(kReshowTimeKey))
        return;
    const QDateTime due = QDateTime::fromString(m_defaults.stringValue(kReshowTimeKey), Qt::ISODateWithMs);
    if (!due.isValid() || m_defaults.boolValue(OverlaySettings::floatingButtonActivation)) {
        // Unreadable, or the button is on again already.
        m_defaults.remove(kReshowTimeKey);
        return;
    }
    const QDateTime now = m_hooks.now ? m_hooks.now() : QDateTime::currentDateTimeUtc();
    // Time left until due. Zero or less means the time has passed: due 10 s ago gives -10000, and
    // the button comes back at once.
    const qint64 remaining = now.msecsTo(due);
    if (remaining <= 0) {
        reShowAirButtonAfterTimer();
        return;
    }
    // Otherwise the countdown resumes for just the remainder.
    m_hideOverlayTimer.start(std::chrono::milliseconds(remaining));
}

void OverlayDisplayController::cancelTimedHide()
{
    // The user chose since: the button stays as chosen, now and after a restart.
    m_hideOverlayTimer.stop();
    // The key goes too, so restoreHiddenAirButton finds nothing pending.
    if (m_defaults.contains(kReshowTimeKey))
        m_defaults.remove(kReshowTimeKey);
}

void OverlayDisplayController::reShowAirButtonAfterTimer()
{
    m_hideOverlayTimer.stop();
    // Activation is back on before showAirButton's deferred placement reads it.
    m_defaults.setValue(OverlaySettings::floatingButtonActivation, true);
    m_defaults.remove(kReshowTimeKey);
    showAirButton();
}

void OverlayDisplayController::overlayDropped(const QPoint &windowOrigin)
{
    const int overlaySize = m_defaults.intValue(OverlaySettings::overlaySize);
    const int buttonSize = m_defaults.intValue(OverlaySettings::buttonSize);
    // With no overlay shown before, the drop counts as the button's.
    const OverlayType type = m_lastShownOverlayType.value_or(OverlayType::button);
    const int size = type == OverlayType::button ? buttonSize : overlaySize;
    // The screen under the mouse at drop time gets the position; without one the drop is ignored.
    QScreen *screen = m_hooks.screenContainingMouse ? m_hooks.screenContainingMouse() : nullptr;
    if (!screen)
        return;
    const auto key = DisplayIdentifier::uniqueID(screen);
    if (!key) {
        log(LogLevel::error, QStringLiteral("OverlayViewController.loadView() - failed to get uniqueID for screen"));
        return;
    }
    // The window origin becomes the canvas origin that placement stores and reads back, given both
    // sizes.
    const QPointF canvas = OverlayPlacement::canvasOriginForDrop(QPointF(windowOrigin), size, overlaySize, buttonSize);
    auto dragged = m_defaults.dictionary<QPointF>(OverlaySettings::draggedPositionPerScreen);
    // The drop position is kept for that screen, and that screen becomes the preferred one.
    dragged.insert(*key, canvas);
    m_defaults.setDictionary(OverlaySettings::draggedPositionPerScreen, dragged);
    m_defaults.setValue(OverlaySettings::buttonPrefersDisplay, *key);
    m_currentOverlayPosition = canvas;
    // Center from the window origin: a 64 px button dropped at (100, 200) gives (132, 232).
    m_lastOverlayCenter = QPointF(windowOrigin) + QPointF(size / 2.0, size / 2.0);
    m_defaults.sync();
    // Only with the button active and the app idle: a panel already on the drop screen is raised;
    // otherwise the button is shown anew, keeping the app's focus.
    if (m_defaults.boolValue(OverlaySettings::floatingButtonActivation) && appStatus() == AppActivity::idle) {
        QTimer::singleShot(0, this, [this, dropScreen = QPointer<QScreen>(screen)] {
            if (OverlayViewController *panel = m_screens.panelFor(dropScreen)) {
                panel->raise();
                return;
            }
            showOverlay(OverlayType::button, true, true);
        });
    }
}

void OverlayDisplayController::screenChanged()
{
    log(LogLevel::info,
        QStringLiteral("OverlayScreenController.screenChanged() - notification: screenParametersChanged"));
    // Panels are rebuilt for the new screen set, then the last-shown type is shown again.
    m_screens.recreatePanels();
    if (!m_lastShownOverlayType)
        return;
    log(LogLevel::info, QStringLiteral("OverlayScreenController.screenChanged() - re-showing overlay of type ") +
                            rawValue(*m_lastShownOverlayType));
    showOverlay(*m_lastShownOverlayType, false, true);
}

void OverlayDisplayController::refreshOverlaysAfterWake()
{
    // After wake only the panels are rebuilt; nothing is shown again here.
    m_screens.recreatePanels();
}
