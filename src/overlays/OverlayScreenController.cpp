/*
 * Keeps one OverlayViewController per screen in a map keyed by the screen, built in the
 * constructor from the screens present then. The AI tools and floating button flags are stored so
 * that panels built later get them, and each setter also passes the value on to the existing
 * panels. The cancel button calls reach only the existing panels.
 */
#include "overlays/OverlayScreenController.h"

#include "overlays/HitTestManager.h"

#include <QGuiApplication>
#include <QScreen>

OverlayScreenController::OverlayScreenController(HitTestManager &hitTest, WindowShapes &shapes, OverlayActions actions,
                                                 OverlayContentFactory contentFactory, QObject *parent)
    : QObject(parent), m_hitTest(hitTest), m_shapes(shapes), m_actions(std::move(actions)),
      m_contentFactory(std::move(contentFactory))
{
    buildPanels();
}

OverlayScreenController::~OverlayScreenController() = default;

void OverlayScreenController::buildPanels()
{
    for (QScreen *screen : QGuiApplication::screens()) {
        // Each panel gets the current flag values, so a rebuild after a screen change keeps the
        // settings.
        m_panels.emplace(screen, std::make_unique<OverlayViewController>(screen, m_hitTest, m_shapes, m_actions,
                                                                         m_contentFactory, m_floatingRecordShowAITools,
                                                                         m_floatingButtonActivation));
    }
}

void OverlayScreenController::recreatePanels()
{
    // The old panels go first, then the hit regions, so nothing registered by a removed panel
    // survives into the new set.
    m_panels.clear();
    m_hitTest.clearAllOverlayRegions();
    buildPanels();
}

void OverlayScreenController::showAllPanels()
{
    // enabled is set even with no panels; raise leaves hidden panels hidden.
    m_enabled = true;
    for (const auto &[screen, panel] : m_panels)
        panel->raise();
}

OverlayViewController *OverlayScreenController::panelFor(const QScreen *screen) const
{
    const auto found = m_panels.find(screen);
    return found == m_panels.end() ? nullptr : found->second.get();
}

void OverlayScreenController::unmapEmptyPanels()
{
    for (const auto &[screen, panel] : m_panels)
        panel->unmapIfEmpty();
}

void OverlayScreenController::setFloatingRecordShowAITools(bool on)
{
    m_floatingRecordShowAITools = on;
    for (const auto &[screen, panel] : m_panels)
        panel->setFloatingRecordShowAITools(on);
}

void OverlayScreenController::addCancelButtons()
{
    for (const auto &[screen, panel] : m_panels)
        panel->setCancelButtonShown(true);
}

void OverlayScreenController::removeCancelButtons()
{
    for (const auto &[screen, panel] : m_panels)
        panel->setCancelButtonShown(false);
}

void OverlayScreenController::setFloatingButtonActivation(bool on)
{
    m_floatingButtonActivation = on;
    for (const auto &[screen, panel] : m_panels)
        panel->setFloatingButtonActivation(on);
}
