#pragma once

#include "app/services/OverlayServices.h"
#include "platform/WindowShapes.h"

#include <functional>
#include <memory>

class FloatingRecordViewModel;
class IntelligenceViewModel;
class OverlayDisplayController;
class PanelOverlayContent;
class OverlayScreenController;

// The overlays of this build: one overlay window per screen, placed and shown through the
// application delegate's state, clicks taken by the windows' input shapes.
class PanelOverlayServices : public OverlayServices {
public:
    explicit PanelOverlayServices(std::unique_ptr<WindowShapes> shapes = {});
    ~PanelOverlayServices() override;

    // Where the radial menu finds the AI items; before buildOverlayPanels().
    void setCatalogueProvider(std::function<IntelligenceViewModel *()> catalogue);

    void buildOverlayPanels() override;
    bool hasOverlayPanels() const override;
    void showAirButton() override;
    void showOverlay(OverlayType overlayType, bool preserveAppFocus, bool showWhenIdle) override;
    void removeOverlay(bool force, bool preserveAppFocus) override;
    void hideAirButton(std::chrono::milliseconds interval) override;
    void handleScreenParametersChanged() override;
    void handleSystemWake() override;

    // Null until buildOverlayPanels().
    OverlayScreenController *screenController() const { return m_screens.get(); }
    OverlayDisplayController *displayController() const { return m_display.get(); }
    // The radial menu's shared model; null while there is no AI catalogue.
    FloatingRecordViewModel *menuModel() const;

private:
    std::unique_ptr<WindowShapes> m_shapes;
    std::unique_ptr<PanelOverlayContent> m_content;
    std::unique_ptr<OverlayScreenController> m_screens;
    std::unique_ptr<OverlayDisplayController> m_display;
};
