/*
 * Drives one screen's overlay window. addOverlayImage sizes the panel, swaps in content from the
 * factory and an optional cancel button, registers hit regions and sets the window's shapes;
 * clearOverlay empties it. Hit regions live in the shared HitTestManager, which this panel clears
 * before registering its own. Its regionsChanged signal and the content's shape signals recompute
 * the bounding shape (what is drawn) and the input shape (what takes the pointer). Both shapes are
 * cached with set flags, so the window system is asked only on a change.
 */
#include "overlays/OverlayViewController.h"

#include "core/LogManager.h"
#include "overlays/DraggablePanel.h"
#include "overlays/HitTestManager.h"
#include "overlays/HoverableButton.h"
#include "overlays/OverlayRegionIds.h"
#include "platform/WindowShapes.h"

#include <QScreen>
#include <QWindow>

namespace {
void log(LogLevel level, const QString &text)
{
    LogManager::shared().log(level, text);
}
} // namespace

OverlayViewController::OverlayViewController(QScreen *screen, HitTestManager &hitTest, WindowShapes &shapes,
                                             OverlayActions actions, OverlayContentFactory contentFactory,
                                             bool floatingRecordShowAITools, bool floatingButtonActivation,
                                             QObject *parent)
    : QObject(parent), m_screen(screen), m_hitTest(hitTest), m_shapes(shapes), m_actions(std::move(actions)),
      m_contentFactory(std::move(contentFactory)), m_floatingRecordShowAITools(floatingRecordShowAITools),
      m_floatingButtonActivation(floatingButtonActivation),
      m_panel(std::make_unique<DraggablePanel>(hitTest, shapes.hasCompositingManager()))
{
    if (screen)
        m_panel->setScreen(screen);
    // The native window exists from the start, so shapes can be set before it is first mapped.
    m_panel->winId();
    if (QWindow *window = m_panel->windowHandle())
        m_shapes.makeSticky(*window);
    m_panel->setTapHandler([this] {
        if (m_actions.buttonTap)
            m_actions.buttonTap();
    });
    // After a drag the regions are registered again at the panel's new geometry.
    m_panel->setDragEndedHandler([this](const QPoint &origin) {
        if (m_actions.dragEnded)
            m_actions.dragEnded(origin);
        updateOverlayHitRegionIfNeeded(m_currentOverlayType);
    });
    // Any change to the shared regions, including those made by other panels, recomputes this
    // window's shapes unless the panel is empty.
    connect(&m_hitTest, &HitTestManager::regionsChanged, this, &OverlayViewController::updateShapes);
}

OverlayViewController::~OverlayViewController() = default;

bool OverlayViewController::isShowing() const
{
    return m_panel->isVisible();
}

void OverlayViewController::raise()
{
    if (m_panel->isVisible())
        m_panel->raise();
}

void OverlayViewController::addOverlayImage(int x, int y, OverlayType type, int size)
{
    m_currentOverlayType = type;
    m_empty = false;
    m_panel->setGeometry(x, y, size, size);
    // The old content and cancel button are deleted before new ones are built, so only one set
    // sits in the panel.
    delete m_content;
    m_content = nullptr;
    delete m_overlayButton;
    m_overlayButton = nullptr;

    switch (type) {
    case OverlayType::recording:
        log(LogLevel::info,
            QStringLiteral("OverlayScreenController.addOverlayImage() - Creating VoiceWaveformOverlayView"));
        break;
    case OverlayType::transcribing:
        log(LogLevel::info,
            QStringLiteral("OverlayScreenController.addOverlayImage() - Creating TranscribingOverlayView"));
        break;
    case OverlayType::button:
    case OverlayType::intelligizing:
        break;
    }
    // Without a factory, or when it returns none, the panel has no content and only the fixed
    // regions shape it.
    std::unique_ptr<OverlayContentView> content = m_contentFactory ? m_contentFactory(type, size) : nullptr;
    if (content) {
        m_content = content.release();
        m_content->setParent(m_panel.get());
        m_content->setGeometry(0, 0, size, size);
        m_content->show();
        connect(m_content, &OverlayContentView::shapeChanged, this, [this] {
            updateShapes();
            updateOverlayHitRegionIfNeeded(m_currentOverlayType);
        });
        connect(m_content, &OverlayContentView::drawnRegionChanged, this, &OverlayViewController::updateDrawnShape);
    }
    if (type == OverlayType::transcribing)
        log(LogLevel::info,
            QStringLiteral("OverlayScreenController.addOverlayImage() - TranscribingOverlayView created successfully"));

    // With the AI tools the radial menu takes the recording overlay's clicks.
    m_recordingTakesClicks = type == OverlayType::recording && !m_floatingRecordShowAITools;
    // Every type but the button gets a cancel button, except the recording overlay while the AI
    // tools are on.
    if (type != OverlayType::button && !(type == OverlayType::recording && m_floatingRecordShowAITools))
        addCancelButton(size);

    // Regions come before shapes because updateShapes reads the input region from the hit regions
    // just registered.
    updateOverlayHitRegionIfNeeded(type);
    updateShapes();
    m_panel->show();
    // makeSticky is repeated once the window is shown; the constructor's call ran before it was
    // first mapped.
    if (QWindow *window = m_panel->windowHandle())
        m_shapes.makeSticky(*window);
    m_panel->raise();
}

void OverlayViewController::addCancelButton(int width)
{
    m_overlayButton = new HoverableButton(m_panel.get());
    m_overlayButton->move(width - HoverableButton::kSide, width / 2 - HoverableButton::kSide / 2);
    m_overlayButton->show();
    m_overlayButton->raise();
}

void OverlayViewController::setCancelButtonShown(bool shown)
{
    // Only a recording overlay with content changes; a request matching the current button state
    // does nothing.
    if (!m_content || m_currentOverlayType != OverlayType::recording || shown == (m_overlayButton != nullptr))
        return;
    // The "cancel" region goes and comes with the button; the rest of the overlay keeps taking
    // clicks, and with the button back it takes them as one without AI tools.
    if (shown) {
        m_recordingTakesClicks = true;
        // The panel's width is the overlay size, since addOverlayImage made the panel square.
        addCancelButton(m_panel->width());
    } else {
        delete m_overlayButton;
        m_overlayButton = nullptr;
    }
    updateOverlayHitRegionIfNeeded(m_currentOverlayType);
    updateShapes();
}

void OverlayViewController::clearOverlay(bool keepMapped)
{
    m_empty = true;
    if (!keepMapped)
        m_panel->hide();
    m_hitTest.clearAllOverlayRegions();
    delete m_content;
    m_content = nullptr;
    delete m_overlayButton;
    m_overlayButton = nullptr;
    QWindow *window = m_panel->windowHandle();
    // The shapes are emptied only for a window kept mapped and visible, and marked set so the next
    // overlay's shapes are compared against empty.
    if (keepMapped && window && m_panel->isVisible()) {
        // Nothing drawn and nothing clickable until the next overlay fills it.
        m_boundingRegion = QRegion();
        m_inputRegion = QRegion();
        m_boundingSet = m_inputSet = true;
        m_shapes.setBoundingRegion(*window, m_boundingRegion);
        m_shapes.setInputRegion(*window, m_inputRegion);
    }
}

void OverlayViewController::keepOverlay()
{
    // An empty panel is left alone; otherwise regions and shapes are registered again as
    // addOverlayImage did, without rebuilding the content.
    if (m_empty)
        return;
    updateOverlayHitRegionIfNeeded(m_currentOverlayType);
    updateShapes();
    raise();
}

void OverlayViewController::unmapIfEmpty()
{
    if (m_empty)
        m_panel->hide();
}

void OverlayViewController::updateOverlayHitRegionIfNeeded(std::optional<OverlayType> type)
{
    // Returns without a native window or without a type; m_currentOverlayType is empty until the
    // first addOverlayImage.
    if (!m_panel->windowHandle())
        return;
    if (!type) {
        log(LogLevel::warning, QStringLiteral("OverlayViewController.updateOverlayHitRegionIfNeeded() - overlayType is "
                                              "nil!, can not update hit region!"));
        return;
    }
    // Regions are in global coordinates. The frame is the panel's geometry, and the cancel
    // circle's centre sits kSide/2 in from the right edge at mid-height, as addCancelButton places
    // the button.
    const QRectF frame(m_panel->geometry());
    m_hitTest.clearAllOverlayRegions();
    const double cancelRadius = HoverableButton::kSide / 2.0;
    const QPointF cancelCenter(frame.right() - cancelRadius, frame.center().y());
    switch (*type) {
    case OverlayType::transcribing:
    case OverlayType::intelligizing:
        m_hitTest.addCircularRegion(cancelRegionID, cancelCenter, cancelRadius, m_actions.cancel);
        break;
    case OverlayType::recording:
        // No "❌", no cancel region: nothing invisible cancels.
        if (m_overlayButton)
            m_hitTest.addCircularRegion(cancelRegionID, cancelCenter, cancelRadius, m_actions.cancel);
        if (m_recordingTakesClicks)
            m_hitTest.addSquareOverlayRegion(OverlayRegionIds::recording, frame, m_actions.endRecording);
        break;
    case OverlayType::button:
        if (m_floatingButtonActivation)
            m_hitTest.addCircularRegion(OverlayRegionIds::button, frame.center(), frame.width() / 2,
                                        m_actions.buttonTap);
        break;
    }
    // Content regions are relative to the panel and are shifted by its top-left corner into global
    // coordinates.
    if (m_content) {
        const QPointF origin = frame.topLeft();
        for (const OverlayContentView::HitRegion &region : m_content->hitRegions()) {
            if (region.frame)
                m_hitTest.addSquareOverlayRegion(region.id, region.frame->translated(origin), region.action);
            else
                m_hitTest.addCircularRegion(region.id, region.center + origin, region.radius, region.action);
        }
    }
}

void OverlayViewController::updateShapes()
{
    QWindow *window = m_panel->windowHandle();
    if (!window || m_empty)
        return;
    // m_fixedFor records the geometry the fixed region was built for; updateDrawnShape rebuilds
    // everything once the panel has moved or resized.
    m_fixedFor = m_panel->geometry();
    m_fixedRegion = QRegion();
    if (m_overlayButton)
        m_fixedRegion += QRegion(m_overlayButton->geometry(), QRegion::Ellipse);
    // X takes input only inside the bounding shape: the clickable parts are part of it too.
    if (m_currentOverlayType)
        m_fixedRegion += m_hitTest.inputRegion(m_fixedFor);
    // When the fixed part covers the whole content rectangle, animation cannot change the shape,
    // so updateDrawnShape skips the work.
    m_fixedCoversContent = m_content && (QRegion(m_content->geometry()) - m_fixedRegion).isEmpty();
    setBoundingShape(m_content ? m_content->drawnRegion().translated(m_content->pos()) : QRegion());
    updateInputShape();
}

void OverlayViewController::updateDrawnShape()
{
    if (m_empty || !m_content)
        return;
    if (m_panel->geometry() != m_fixedFor) {
        updateShapes();
        return;
    }
    // A content the fixed part covers whole (the recording overlay takes clicks all over) changes
    // nothing as it animates.
    if (m_fixedCoversContent)
        return;
    setBoundingShape(m_content->drawnRegion().translated(m_content->pos()));
    if (takesPointerWhereDrawn())
        updateInputShape();
}

// Only transcribing and intelligizing overlays take the pointer wherever their content draws.
bool OverlayViewController::takesPointerWhereDrawn() const
{
    return m_content && !m_empty &&
           (m_currentOverlayType == OverlayType::transcribing || m_currentOverlayType == OverlayType::intelligizing);
}

void OverlayViewController::setBoundingShape(QRegion drawn)
{
    QWindow *window = m_panel->windowHandle();
    if (!window)
        return;
    // The fixed part is always added, so the clickable regions stay inside the bounding shape.
    drawn += m_fixedRegion;
    // As the content animates the shape mostly stays the same: no request then.
    if (drawn != m_boundingRegion || !m_boundingSet) {
        m_boundingRegion = std::move(drawn);
        m_boundingSet = true;
        m_shapes.setBoundingRegion(*window, m_boundingRegion);
    }
}

void OverlayViewController::updateInputShape()
{
    QWindow *window = m_panel->windowHandle();
    if (!window || !m_currentOverlayType)
        return;
    QRegion input = m_hitTest.inputRegion(m_panel->geometry());
    // Drawn pixels are clipped to the panel's own local rectangle before they join the hit-test
    // input region.
    if (takesPointerWhereDrawn())
        input += m_content->drawnRegion().translated(m_content->pos()) & m_panel->rect();
    // The set flag forces the first request even when the region equals the empty default.
    if (input != m_inputRegion || !m_inputSet) {
        m_inputRegion = std::move(input);
        m_inputSet = true;
        m_shapes.setInputRegion(*window, m_inputRegion);
    }
}
