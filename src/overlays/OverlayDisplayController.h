#pragma once

#include "core/AppActivity.h"
#include "core/OverlayType.h"

#include <QDateTime>
#include <QObject>
#include <QPointF>
#include <QRect>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

class OverlayScreenController;
class OverlayViewController;
class QScreen;
class UserDefaults;

// What the overlay display needs of the application around it.
struct OverlayDisplayHooks {
    std::function<AppActivity()> appStatus;
    // Remember the application in front / give the focus back to it.
    std::function<void()> capturePreviouslyActiveApp;
    std::function<void()> restoreFocusToPreviouslyActiveApp;
    // The active window's outer frame; none without one.
    std::function<std::optional<QRect>()> activeWindowFrame;
    // The screen under the pointer; null when none.
    std::function<QScreen *()> screenContainingMouse;
    std::function<QDateTime()> now;
};

// Which overlay is on screen, on which display and where: one at a time, placed per display, the
// floating button hidden for a while, everything rebuilt after screen changes and wake-ups. GUI thread.
class OverlayDisplayController : public QObject {
    Q_OBJECT

public:
    OverlayDisplayController(OverlayScreenController &screens, UserDefaults &defaults, OverlayDisplayHooks hooks,
                             QObject *parent = nullptr);
    ~OverlayDisplayController() override;

    // Removes what is shown, then places the overlay on the next turn of the event loop.
    void showOverlay(OverlayType overlayType, bool preserveAppFocus, bool showWhenIdle);
    // The placement step; public so it can be run directly.
    void placeOverlay(OverlayType overlayType, int size, bool showWhenIdle);
    void removeOverlay(bool force, bool preserveAppFocus);
    // showOverlay(button, false, true) on the next turn of the event loop.
    void showAirButton();
    // Hides the floating button for an interval; the re-show time is stored, so a restart in between
    // still brings the button back when due.
    void hideAirButton(std::chrono::milliseconds interval);
    // At launch: honours a stored re-show time (at once when past, else by a timer).
    void restoreHiddenAirButton();

    // An overlay window was dropped at `windowOrigin` after a drag.
    void overlayDropped(const QPoint &windowOrigin);
    // The screens changed: new panels, and the last type shown again.
    void screenChanged();
    // After a wake: new panels.
    void refreshOverlaysAfterWake();

    int sizeForOverlayType(OverlayType overlayType) const;
    QScreen *preferredButtonScreen() const;

    std::optional<OverlayType> lastShownOverlayType() const { return m_lastShownOverlayType; }
    QPointF lastOverlayCenter() const { return m_lastOverlayCenter; }
    int lastOverlaySize() const { return m_lastOverlaySize; }
    std::optional<QPointF> currentOverlayPosition() const { return m_currentOverlayPosition; }
    // Forgets where the current overlay sits: the next one is placed by the stored settings alone.
    void resetOverlayPlacement()
    {
        m_currentOverlayPosition.reset();
        m_lastOverlayCenter = QPointF();
    }
    bool isHideTimerPending() const { return m_hideOverlayTimer.isActive(); }
    std::chrono::milliseconds hideTimerRemaining() const
    {
        return std::chrono::milliseconds(m_hideOverlayTimer.remainingTime());
    }

    // The stored re-show time of a hidden floating button.
    static inline const QString kReshowTimeKey = QStringLiteral("floatingButtonReshowTime");

signals:
    // An overlay was placed and its window mapped.
    void overlayDisplayed(OverlayType overlayType, const QRect &windowFrame);

private:
    void reShowAirButtonAfterTimer();
    // Any other write of the button's setting is the user's choice: a timed hide no longer applies.
    void cancelTimedHide();
    void clearPanels(bool keepMapped);
    bool showsOnly(OverlayType overlayType) const;
    // True when `panel` shows `overlayType` and no other panel shows anything.
    bool showsOnlyOn(const OverlayViewController &panel, OverlayType overlayType) const;
    AppActivity appStatus() const;

    OverlayScreenController &m_screens;
    UserDefaults &m_defaults;
    OverlayDisplayHooks m_hooks;
    std::optional<QPointF> m_currentOverlayPosition;
    std::optional<OverlayType> m_lastShownOverlayType;
    QPointF m_lastOverlayCenter;
    int m_lastOverlaySize = 0;
    QTimer m_hideOverlayTimer;
    // Set while showOverlay() removes the old overlay: its window stays mapped until the placement.
    bool m_replacing = false;
    // The same type is shown again: the old overlay keeps working until the placement replaces it,
    // so a click on it in between is not lost.
    std::optional<OverlayType> m_replacingWith;
    bool m_clearBeforePlacing = false;
    // The timed hide itself writes the button's setting.
    bool m_settingActivation = false;
};
