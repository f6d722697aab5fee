#pragma once

#include "core/OverlayType.h"

#include <chrono>

// What the shell uses of the overlays. The base class draws no panels, but still reports when launch
// has reached the step that builds them: dictation waits for that step, not for panels to exist.
class OverlayServices {
public:
    virtual ~OverlayServices() = default;

    // A new OverlayScreenController with showAllPanels() and resetMouseHandling().
    virtual void buildOverlayPanels() { m_panelsBuilt = true; }
    virtual bool hasOverlayPanels() const { return m_panelsBuilt; }
    virtual void showAirButton() {}
    // One overlay at a time: the old one goes first. Without panels only the removal happens.
    virtual void showOverlay(OverlayType overlayType, bool preserveAppFocus, bool showWhenIdle)
    {
        (void)overlayType, (void)showWhenIdle;
        removeOverlay(true, preserveAppFocus);
    }
    virtual void removeOverlay(bool force, bool preserveAppFocus) { (void)force, (void)preserveAppFocus; }
    virtual void hideAirButton(std::chrono::milliseconds interval) { (void)interval; }
    virtual void handleScreenParametersChanged() {}
    virtual void handleSystemWake() {}

private:
    bool m_panelsBuilt = false;
};
