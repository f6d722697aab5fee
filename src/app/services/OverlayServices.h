#pragma once

// What the shell uses of the overlays. The base class draws no panels, but still reports when launch
// has reached the step that builds them: dictation waits for that step, not for panels to exist.
class OverlayServices {
public:
    virtual ~OverlayServices() = default;

    // A new OverlayScreenController with showAllPanels() and resetMouseHandling().
    virtual void buildOverlayPanels() { m_panelsBuilt = true; }
    virtual bool hasOverlayPanels() const { return m_panelsBuilt; }
    virtual void showAirButton() {}
    virtual void removeOverlay(bool force, bool preserveAppFocus) { (void)force, (void)preserveAppFocus; }
    virtual void handleScreenParametersChanged() {}
    virtual void handleSystemWake() {}

private:
    bool m_panelsBuilt = false;
};
