#pragma once

#include "core/OverlayType.h"

#include <functional>
#include <memory>

class FloatingRecordViewModel;
class IntelligenceViewModel;
class OverlayContentView;

// The content of an overlay window for each overlay type, on the application's recorder, settings,
// AI catalogue and delegate.
class PanelOverlayContent {
public:
    // The AI catalogue, for the radial menu's items; null while there is none.
    using CatalogueProvider = std::function<IntelligenceViewModel *()>;

    explicit PanelOverlayContent(CatalogueProvider catalogue = {});
    ~PanelOverlayContent();

    // Builds the radial menu's model (FloatingRecordViewModel.shared) once the catalogue is there.
    void prepare();
    std::unique_ptr<OverlayContentView> make(OverlayType type, int size);
    // FloatingRecordViewModel.shared; null while there is no catalogue.
    FloatingRecordViewModel *menuModel()
    {
        prepare();
        return m_menuModel.get();
    }

    // The overlays' click actions: cancel, and end the recording as the shortcut that started it would.
    static void cancelRecordingAndProcessing();
    static void endRecording();

private:
    std::unique_ptr<OverlayContentView> makeRecording(int size);

    CatalogueProvider m_catalogue;
    std::unique_ptr<FloatingRecordViewModel> m_menuModel;
};
