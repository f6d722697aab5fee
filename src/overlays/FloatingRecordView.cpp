/*
 * The radial menu's view draws each entry of the model's list as a translucent circle on a ring
 * placed by RadialMenuGeometry, and shows the hovered entry's title in a grey label in the middle.
 * Entries are painted once into m_layer and copied from it on each paint. m_layer and the cached
 * m_drawnRegion are dropped whenever the entries or the hover change. The view takes no clicks
 * itself: hitRegions hands out one circle per entry plus the centre circle, and their actions
 * reach handleItemClick and handleCenterClick through a QPointer guard. Mouse moves only update
 * the hover, through itemAt.
 */
#include "overlays/FloatingRecordView.h"

#include "core/AppConstants.h"
#include "core/LogManager.h"
#include "core/StringUtilities.h"
#include "overlays/FloatingRecordViewModel.h"
#include "overlays/RadialMenuGeometry.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

void log(LogLevel level, const QString &text)
{
    LogManager::shared().log(level, text);
}

constexpr double kLabelHeight = 22;
constexpr double kLabelPadding = 6;
constexpr double kLabelCornerRadius = 8;
// Fill alphas for an entry's disc. The hovered disc is nearly clear and gets a 1-pixel brand
// outline instead (see paintItems).
constexpr double kRestingAlpha = 0.33;
constexpr double kHoveredAlpha = 0.01;
constexpr int kRegisterDelayMs = 50;

// An empty list to walk once the model is gone; m_menuModel is a QPointer and becomes null then.
// It is static so the returned reference stays valid.
const std::vector<PickerItemWrapper> &noItems()
{
    static const std::vector<PickerItemWrapper> none;
    return none;
}

} // namespace

FloatingRecordView::FloatingRecordView(FloatingRecordViewModel &menuModel, RadialMenuActions actions, int overlaySize,
                                       bool disableButtons, QWidget *parent)
    : OverlayContentView(parent), m_menuModel(&menuModel), m_actions(std::move(actions)), m_overlaySize(overlaySize),
      m_disableButtons(disableButtons)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setMouseTracking(true);
    // A changed list of entries gives new regions, a little later.
    connect(&menuModel, &FloatingRecordViewModel::itemsWithStopChanged, this, [this] {
        // Both caches are dropped at once, so a paint before the timer fires already uses the new
        // entries.
        m_drawnRegion.reset();
        m_layerValid = false;
        // The timer is parented to this view, so it does not fire after the view is destroyed;
        // shapeChanged lets the owner pick up the new regions.
        QTimer::singleShot(kRegisterDelayMs, this, [this] {
            update();
            emit shapeChanged();
        });
    });
}

FloatingRecordView::~FloatingRecordView() = default;

QPointF FloatingRecordView::centreOf(const PickerItemWrapper &item) const
{
    const auto &items = m_menuModel ? m_menuModel->itemsWithStop() : noItems();
    // An entry's centre depends on its angle within the whole list, so adding or removing one
    // entry moves the others.
    return RadialMenuGeometry::itemCentre(m_overlaySize, RadialMenuGeometry::angle(items, item));
}

std::optional<PickerItemWrapper> FloatingRecordView::itemAt(const QPointF &point) const
{
    const auto &items = m_menuModel ? m_menuModel->itemsWithStop() : noItems();
    // Where circles overlap the nearest centre wins, as for the click regions.
    std::optional<PickerItemWrapper> found;
    // Read only once `found` is set.
    double nearest = 0;
    for (const PickerItemWrapper &item : items) {
        const QPointF d = point - centreOf(item);
        const double distance = std::hypot(d.x(), d.y());
        // With `<` the earlier entry keeps a tie. Example: a point 3 from centre A and 5 from
        // centre B, inside both circles, hovers A.
        if (distance <= RadialMenuGeometry::itemDiameter(item) / 2 && (!found || distance < nearest)) {
            found = item;
            nearest = distance;
        }
    }
    return found;
}

QString FloatingRecordView::hoveredTitle() const
{
    // With no hover or no model the title is empty, and an empty title hides the label.
    if (!m_hoveredItemId || !m_menuModel)
        return {};
    for (const PickerItemWrapper &item : m_menuModel->itemsWithStop()) {
        // The title is matched by id, then stripped of emoji and trimmed, so a title made only of
        // emoji gives no label.
        if (item.id == *m_hoveredItemId)
            return StringUtilities::removingEmoji(item.title).trimmed();
    }
    return {};
}

QRectF FloatingRecordView::hoverLabelFrame() const
{
    const QString title = hoveredTitle();
    if (title.isEmpty())
        return {};
    // Cap on the label width, at least 20. Example: overlay 112 gives 112 - 132 = -20, so 20;
    // overlay 200 gives 68.
    const double maxWidth = std::max(m_overlaySize - 132.0, 20.0);
    // Text width plus padding on each side, held to the cap; longer titles are elided in
    // paintItems.
    const double width = std::min(QFontMetricsF(font()).horizontalAdvance(title) + 2 * kLabelPadding, maxWidth);
    const double c = m_overlaySize / 2.0;
    // Centred on the overlay, 22 high. Example: overlay 200 with width 68 gives (66, 89, 68, 22).
    return {c - width / 2, c - kLabelHeight / 2, width, kLabelHeight};
}

void FloatingRecordView::setHoveredItemId(std::optional<QString> id)
{
    // Mouse moves call this on every move: a repeated id does not repaint or signal.
    if (id == m_hoveredItemId)
        return;
    m_hoveredItemId = std::move(id);
    // The hover changes both the outline and the label, so the drawn region and the layer are both
    // stale.
    m_drawnRegion.reset();
    m_layerValid = false;
    update();
    emit drawnRegionChanged();
}

QRegion FloatingRecordView::drawnRegion() const
{
    // Asked for on every frame of the bars below: made again only when the entries or the hover change.
    if (!m_drawnRegion)
        m_drawnRegion = itemsRegion();
    return *m_drawnRegion;
}

QRegion FloatingRecordView::itemsRegion() const
{
    QRegion region;
    if (m_menuModel) {
        for (const PickerItemWrapper &item : m_menuModel->itemsWithStop()) {
            // One pixel wider than the drawn circle.
            const double d = RadialMenuGeometry::itemDiameter(item) + 1;
            const QPointF centre = centreOf(item);
            region += QRegion(QRectF(centre.x() - d / 2, centre.y() - d / 2, d, d).toAlignedRect(), QRegion::Ellipse);
        }
    }
    // The label's rectangle counts only while a title shows.
    if (const QRectF label = hoverLabelFrame(); !label.isEmpty())
        region += label.toAlignedRect();
    return region;
}

std::vector<OverlayContentView::HitRegion> FloatingRecordView::hitRegions() const
{
    std::vector<HitRegion> regions;
    if (!m_menuModel)
        return regions;
    // The actions outlive no view: a region of a view that is gone does nothing.
    const QPointer<FloatingRecordView> self(const_cast<FloatingRecordView *>(this));
    for (const PickerItemWrapper &item : m_menuModel->itemsWithStop()) {
        HitRegion region;
        // Each region's id is "radial-" followed by the entry's id.
        region.id = QStringLiteral("radial-") + item.id;
        region.center = centreOf(item);
        region.radius = RadialMenuGeometry::itemDiameter(item) / 2;
        // The entry is captured by value: the action acts on the entry as it was when the regions
        // were built.
        region.action = [self, item] {
            if (self)
                self->handleItemClick(item);
        };
        regions.push_back(std::move(region));
    }
    HitRegion centre;
    centre.id = QStringLiteral("radial-center-circle");
    centre.center = QPointF(m_overlaySize / 2.0, m_overlaySize / 2.0);
    // The centre circle is pushed after all entries.
    centre.radius = RadialMenuGeometry::centreRadius(m_overlaySize);
    centre.action = [self] {
        if (self)
            self->handleCenterClick();
    };
    regions.push_back(std::move(centre));
    return regions;
}

void FloatingRecordView::handleItemClick(const PickerItemWrapper &item)
{
    // A disabled menu ignores entry clicks entirely; the centre click does not check this flag.
    if (m_disableButtons)
        return;
    // Stop cancels and returns early, so the recording is not also ended through the shortcut.
    if (item.isCancel) {
        log(LogLevel::warning, QStringLiteral("FloatingButtonMenu{} - STOP pressed"));
        if (m_actions.cancelRecordingAndProcessing)
            m_actions.cancelRecordingAndProcessing();
        return;
    }
    if (item.id == PickerItemWrapper::kRecordAndTranscribeId) {
        if (m_actions.activateRecordAndTranscribeShortcut)
            m_actions.activateRecordAndTranscribeShortcut();
    } else {
        log(LogLevel::info, QStringLiteral("FloatingButtonMenu{} - Clicked item: ") + item.id +
                                QStringLiteral(" - title: ") + item.title + QStringLiteral(" - emoji: ") + item.emoji);
        if (m_actions.activateSessionShortcut)
            m_actions.activateSessionShortcut(item.id);
    }
    // Runs after the activation above, for both record-and-transcribe and session entries.
    if (m_actions.endRecordingThroughActiveShortcut)
        m_actions.endRecordingThroughActiveShortcut();
}

void FloatingRecordView::handleCenterClick()
{
    if (m_actions.endRecordingThroughActiveShortcut)
        m_actions.endRecordingThroughActiveShortcut();
}

void FloatingRecordView::mouseMoveEvent(QMouseEvent *event)
{
    OverlayContentView::mouseMoveEvent(event);
    // setHoveredItemId ignores repeats, so this runs on every move without needless repaints.
    const auto item = itemAt(event->position());
    if (item)
        setHoveredItemId(item->id);
    else
        setHoveredItemId(std::nullopt);
}

void FloatingRecordView::leaveEvent(QEvent *event)
{
    OverlayContentView::leaveEvent(event);
    setHoveredItemId(std::nullopt);
}

void FloatingRecordView::paintEvent(QPaintEvent *event)
{
    // The bars below repaint 33 times a second through this view: the entries, their emoji above all,
    // are drawn once into an image and only copied from there.
    const qreal ratio = devicePixelRatioF();
    // The layer is rebuilt after a resize or a change of device pixel ratio. Example: 112×112 at
    // ratio 2 needs a 224×224 image.
    if (m_layer.size() != size() * ratio || m_layer.devicePixelRatio() != ratio)
        m_layerValid = false;
    if (!m_layerValid) {
        m_layer = QImage(size() * ratio, QImage::Format_ARGB32_Premultiplied);
        m_layer.setDevicePixelRatio(ratio);
        // Cleared to transparent so pixels outside the circles stay see-through on the translucent
        // background.
        m_layer.fill(Qt::transparent);
        QPainter layer(&m_layer);
        paintItems(layer);
        m_layerValid = true;
    }
    QPainter painter(this);
    // Only exposed rectangles are copied, read from the layer in device pixels. Example: rect
    // (10,10,20,20) at ratio 2 reads (20,20,40,40).
    for (const QRect &rect : event->region())
        painter.drawImage(rect, m_layer, QRectF(QPointF(rect.topLeft()) * ratio, QSizeF(rect.size()) * ratio));
}

void FloatingRecordView::paintItems(QPainter &painter) const
{
    if (!m_menuModel)
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(font());
    const QColor brand = AppConstants::brandColorSecondary();
    for (const PickerItemWrapper &item : m_menuModel->itemsWithStop()) {
        const bool hovered = m_hoveredItemId == item.id;
        const double d = RadialMenuGeometry::itemDiameter(item);
        const QPointF centre = centreOf(item);
        const QRectF circle(centre.x() - d / 2, centre.y() - d / 2, d, d);
        QColor fill = brand;
        fill.setAlphaF(hovered ? kHoveredAlpha : kRestingAlpha);
        painter.setBrush(fill);
        painter.setPen(hovered ? QPen(brand, 1) : QPen(Qt::NoPen));
        // The half-pixel inset keeps the 1-pixel outline inside the circle.
        painter.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
        QFont font = painter.font();
        // The stop entry's label uses 8 px, the others 24 px; the widget font is set back for the
        // hover label below.
        font.setPixelSize(item.isCancel ? 8 : 24);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(circle, Qt::AlignCenter, RadialMenuGeometry::label(item));
    }
    // The label is painted after the entries, so it sits on top of any circle it overlaps.
    if (const QRectF label = hoverLabelFrame(); !label.isEmpty()) {
        QPainterPath background;
        background.addRoundedRect(label, kLabelCornerRadius, kLabelCornerRadius);
        QColor gray(Qt::gray);
        gray.setAlphaF(0.66);
        painter.fillPath(background, gray);
        painter.setPen(Qt::white);
        painter.setFont(font());
        // The title is elided to the label's inner width; the frame was already capped in
        // hoverLabelFrame.
        painter.drawText(
            label.adjusted(kLabelPadding, 0, -kLabelPadding, 0), Qt::AlignCenter,
            QFontMetricsF(font()).elidedText(hoveredTitle(), Qt::ElideRight, label.width() - 2 * kLabelPadding));
    }
}
