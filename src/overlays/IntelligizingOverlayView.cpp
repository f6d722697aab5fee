/*
 * Paints the AI-processing particles on a widget that lets mouse events through. Once shown it
 * repaints every 40 ms, and the time since that first show drives each particle's pose; before
 * then it paints the resting pose. drawnRegion unites each particle's bounds at its largest scale,
 * so the shape does not change while the particles pulse. The overlay size is read from
 * UserDefaults on each call, not cached.
 */
#include "overlays/IntelligizingOverlayView.h"

#include "core/AppConstants.h"
#include "core/LogManager.h"
#include "core/UserDefaults.h"
#include "overlays/IntelligizingGeometry.h"
#include "overlays/OverlaySettings.h"

#include <QLinearGradient>
#include <QPainter>

#include <cmath>

namespace {
// 40 ms per frame, 25 frames a second.
constexpr int kFrameMs = 40;
} // namespace

IntelligizingOverlayView::IntelligizingOverlayView(UserDefaults &defaults, QWidget *parent)
    : OverlayContentView(parent), m_defaults(defaults)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_frameTimer.setInterval(kFrameMs);
    connect(&m_frameTimer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    // Logs the offset without its final -2, with one decimal when whole and six otherwise.
    // Example: size 112 gives -5 + 2 = -3, logged as "-3.0".
    const double v = IntelligizingGeometry::dynamicFullYOffset(overlaySize()) + 2;
    LogManager::shared().log(LogLevel::info, QStringLiteral("IntelligizingOverlayView.dynamicFullYOffset: ") +
                                                 QString::number(v, 'f', v == std::floor(v) ? 1 : 6));
}

IntelligizingOverlayView::~IntelligizingOverlayView() = default;

int IntelligizingOverlayView::overlaySize() const
{
    return m_defaults.intValue(OverlaySettings::overlaySize);
}

void IntelligizingOverlayView::showEvent(QShowEvent *event)
{
    OverlayContentView::showEvent(event);
    // Only the first show starts the clock; a later show keeps the running one.
    if (m_animate)
        return;
    m_animate = true;
    m_sinceShown.start();
    m_frameTimer.start();
}

QRegion IntelligizingOverlayView::drawnRegion() const
{
    // Every particle at its largest, so the shape stays put while they pulse.
    using namespace IntelligizingGeometry;
    const int size = overlaySize();
    const QPointF c = clusterCentre(size);
    QRegion region;
    for (const GlintParticle &glint : glints(size)) {
        // The top of glintPose's scale range.
        const double scale = 1.05;
        // The offset is scaled about the cluster centre, matching the transforms in
        // paintParticles.
        const QPointF centre = c + QPointF(glint.offset.width(), glint.offset.height()) * scale;
        // The height follows stretchY, as concaveGlintPath centres its stretched shape.
        const double w = glint.size * scale, h = w * glint.stretchY;
        region += QRectF(centre.x() - w / 2, centre.y() - h / 2, w, h).toAlignedRect();
    }
    for (const Dot &dot : dots(size)) {
        // The top of dotPose's scale range.
        const double scale = 1.2;
        const QPointF centre = c + QPointF(dot.offset.width(), dot.offset.height()) * scale;
        // Two pixels wider than the largest dot.
        const double d = dot.diameter * scale + 2;
        region += QRectF(centre.x() - d / 2, centre.y() - d / 2, d, d).toAlignedRect();
    }
    // Clipped to the widget.
    return region & rect();
}

void IntelligizingOverlayView::paintParticles(QPainter &painter, std::optional<double> seconds) const
{
    using namespace IntelligizingGeometry;
    const int size = overlaySize();
    const QPointF c = clusterCentre(size);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setClipRect(rect());
    for (const GlintParticle &glint : glints(size)) {
        // Without a time the glint paints at the low end of its range.
        const Pose pose = seconds ? glintPose(*seconds, glint.delay) : Pose{0.95, 0.7};
        painter.save();
        painter.translate(c);
        painter.scale(pose.scale, pose.scale);
        // Under the scale about c, this puts the glint's square centred at its offset from c, and
        // grows the offset with the glint.
        painter.translate(glint.offset.width() - glint.size / 2, glint.offset.height() - glint.size / 2);
        // The gradient runs down the glint's unscaled square.
        QLinearGradient gradient(QPointF(0, 0), QPointF(0, glint.size));
        gradient.setColorAt(0, AppConstants::brandColorSecondary());
        gradient.setColorAt(1, AppConstants::brandColorPrimary());
        painter.setOpacity(pose.opacity);
        painter.fillPath(concaveGlintPath(glint.size, kConcavity, glint.stretchY), gradient);
        painter.restore();
    }
    for (const Dot &dot : dots(size)) {
        const Pose pose = seconds ? dotPose(*seconds, dot.delay) : Pose{0.6, 0.4};
        // The dot's offset grows with its scale, so dots drift outwards as they swell.
        const QPointF centre = c + QPointF(dot.offset.width(), dot.offset.height()) * pose.scale;
        const double radius = dot.diameter * pose.scale / 2;
        painter.setOpacity(pose.opacity);
        painter.setBrush(dot.color);
        painter.drawEllipse(centre, radius, radius);
    }
}

void IntelligizingOverlayView::paintEvent(QPaintEvent *event)
{
    (void)event;
    QPainter painter(this);
    // Elapsed milliseconds are turned into seconds for the poses.
    paintParticles(painter, m_animate ? std::optional<double>(m_sinceShown.elapsed() / 1000.0) : std::nullopt);
}
