#pragma once

// What the shell uses of the overlays. The base class has no panels.
class OverlayServices {
public:
    virtual ~OverlayServices() = default;

    // A new OverlayScreenController with showAllPanels() and resetMouseHandling().
    virtual void buildOverlayPanels() {}
    virtual bool hasOverlayPanels() const { return false; }
    virtual void showAirButton() {}
    virtual void removeOverlay(bool force, bool preserveAppFocus) { (void)force, (void)preserveAppFocus; }
    virtual void handleScreenParametersChanged() {}
    virtual void handleSystemWake() {}
};
