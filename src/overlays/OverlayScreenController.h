#pragma once

#include "overlays/OverlayViewController.h"

#include <QObject>

#include <map>
#include <memory>

class HitTestManager;
class QScreen;
class WindowShapes;

// One overlay window per screen, rebuilt when the screens change.
class OverlayScreenController : public QObject {
    Q_OBJECT

public:
    OverlayScreenController(HitTestManager &hitTest, WindowShapes &shapes, OverlayActions actions,
                            OverlayContentFactory contentFactory, QObject *parent = nullptr);
    ~OverlayScreenController() override;

    // Closes every panel and builds new ones for the screens now present.
    void recreatePanels();
    // Sets `enabled`; the panels holding an overlay are raised (empty ones stay unmapped).
    void showAllPanels();
    // The input shapes decide where the overlays take the pointer, once for all: these switches have
    // nothing left to do.
    void resetMouseHandling() {}
    void makePanelsClickThrough() {}
    void makePanelsInteractive() {}

    bool enabled() const { return m_enabled; }
    // The panel of a screen; null when there is none.
    OverlayViewController *panelFor(const QScreen *screen) const;
    // Unmaps every window that holds no overlay.
    void unmapEmptyPanels();
    const std::map<const QScreen *, std::unique_ptr<OverlayViewController>> &panels() const { return m_panels; }

    // Read by every panel built from now on, and passed to the existing ones.
    void setFloatingRecordShowAITools(bool on);
    void setFloatingButtonActivation(bool on);
    // The "❌" of the recording overlay on every panel, added or removed.
    void addCancelButtons();
    void removeCancelButtons();

private:
    void buildPanels();

    HitTestManager &m_hitTest;
    WindowShapes &m_shapes;
    OverlayActions m_actions;
    OverlayContentFactory m_contentFactory;
    bool m_enabled = false;
    bool m_floatingRecordShowAITools = false;
    bool m_floatingButtonActivation = true;
    std::map<const QScreen *, std::unique_ptr<OverlayViewController>> m_panels;
};
