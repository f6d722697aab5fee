/*
 * Draws the recording overlay from its model and the radial menu. Every samples or elapsed-time
 * change runs samplesChanged(), which rebuilds the bar rectangles, re-renders the cached time
 * label only when its text, AI-tools setting or width moved, repaints just the old and new bar
 * bounds, and emits drawnRegionChanged() when the drawn region differs. paintEvent() only fills
 * the cached rectangles with one shared brush and blits the label image. A radial menu, once set,
 * is a child covering the whole view, and its drawn and hit regions become this view's.
 */
#include "overlays/VoiceWaveformView.h"

#include "core/AppConstants.h"
#include "overlays/FloatingRecordView.h"
#include "overlays/RecordingTimerSubView.h"
#include "overlays/VoiceWaveformOverlayView.h"
#include "overlays/WaveformGeometry.h"

#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>

#include <cmath>

VoiceWaveformView::VoiceWaveformView(std::unique_ptr<VoiceWaveformOverlayView> model, QWidget *parent)
    : OverlayContentView(parent), m_model(std::move(model))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setToolTip(QStringLiteral("Click to complete the recording."));
    // Both the model's samples and the timer's elapsed time feed the same refresh, so the label
    // updates even between level samples.
    connect(m_model.get(), &VoiceWaveformOverlayView::samplesChanged, this, &VoiceWaveformView::samplesChanged);
    connect(&m_model->timerModel(), &RecordingTimerModel::elapsedTimeChanged, this, [this] { samplesChanged(); });
    // Fills the caches before the first paint; the -1 sentinels in m_labelForElapsed and
    // m_labelForWidth force the label to render here.
    samplesChanged();
}

VoiceWaveformView::~VoiceWaveformView()
{
    // The model outlives this widget's own teardown by a few lines and emits while it stops.
    disconnect(m_model.get(), nullptr, this, nullptr);
    disconnect(&m_model->timerModel(), nullptr, this, nullptr);
}

void VoiceWaveformView::setRadialMenu(FloatingRecordView *menu)
{
    m_radialMenu = menu;
    if (!menu)
        return;
    menu->setParent(this);
    menu->setGeometry(rect());
    menu->show();
    // The menu's shape changes are forwarded so the overlay's window shape follows it.
    connect(menu, &OverlayContentView::shapeChanged, this, &OverlayContentView::shapeChanged);
}

std::vector<QRectF> VoiceWaveformView::barRects() const
{
    const WaveformGeometry::Insets insets =
        WaveformGeometry::insets(m_model->floatingRecordShowAITools(), m_model->showRecordingTimer());
    // The count comes from the current width, so after a resize it can differ from the model's own
    // barCount() until the model catches up.
    const int n = WaveformGeometry::waveformBarCount(insets.left, insets.right, WaveformGeometry::kBarPitch, width());
    const std::vector<float> &samples = m_model->samples();
    const size_t count = std::min(samples.size(), size_t(n));
    // Skips the oldest samples so the newest sit rightmost: 10 samples and 6 bars give first = 4,
    // drawing samples 4 to 9 at indices 0 to 5.
    const size_t first = samples.size() - count;
    const int overlaySize = m_model->overlaySize();
    std::vector<QRectF> rects;
    rects.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const double h = WaveformGeometry::barHeight(overlaySize, samples[first + i]);
        // Each bar is centred vertically on the view's middle.
        rects.emplace_back(WaveformGeometry::barX(insets.left, int(i)), height() / 2.0 - h / 2,
                           WaveformGeometry::kBarWidth, h);
    }
    return rects;
}

QRectF VoiceWaveformView::timerFrame() const
{
    if (!m_model->showRecordingTimer())
        return {};
    return m_labelFrame;
}

QRegion VoiceWaveformView::drawnRegion() const
{
    QRegion region = m_ownRegion;
    if (m_radialMenu)
        region += m_radialMenu->drawnRegion().translated(m_radialMenu->pos());
    return region & rect();
}

std::vector<OverlayContentView::HitRegion> VoiceWaveformView::hitRegions() const
{
    return m_radialMenu ? m_radialMenu->hitRegions() : std::vector<HitRegion>{};
}

void VoiceWaveformView::samplesChanged()
{
    const double elapsed = m_model->timerModel().elapsedTime();
    const bool aiTools = m_model->floatingRecordShowAITools();
    if (elapsed != m_labelForElapsed || aiTools != m_labelForAITools || width() != m_labelForWidth) {
        const QString text = RecordingTimerSubView::formatElapsed(elapsed);
        // The old frame is invalidated before it changes, so a label that shrinks or moves leaves
        // no stale pixels behind.
        update(m_labelFrame.toAlignedRect());
        m_labelText = text;
        m_labelForElapsed = elapsed;
        m_labelForAITools = aiTools;
        m_labelForWidth = width();
        m_labelFrame = RecordingTimerSubView::frame(text, width(), aiTools);
        renderLabel();
        update(m_labelFrame.toAlignedRect());
    }
    // Bars are rebuilt on every call even when only the label changed.
    m_barRects = barRects();
    QRegion own;
    QRect barsBounds;
    for (const QRectF &bar : m_barRects) {
        const QRect pixels = bar.toAlignedRect();
        own += pixels;
        barsBounds |= pixels;
    }
    // Painted now rather than on a posted update: one turn of the event loop less per frame.
    if (isVisible())
        repaint(m_barsBounds | barsBounds);
    else
        update(m_barsBounds | barsBounds);
    m_barsBounds = barsBounds;
    // The label counts in the region only while it is shown; timerFrame() is empty otherwise.
    if (const QRectF label = timerFrame(); !label.isEmpty())
        own += label.toAlignedRect();
    m_ownRegion = own & rect();
    QRegion region = drawnRegion();
    // Listeners hear only of real changes, not of every 30 ms sample.
    if (region != m_lastRegion) {
        m_lastRegion = std::move(region);
        emit drawnRegionChanged();
    }
}

void VoiceWaveformView::paintEvent(QPaintEvent *event)
{
    const QRect dirty = event->rect();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (const QRectF &bar : m_barRects) {
        // Only bars touching the dirty area are filled, so a label-only repaint costs no bar
        // fills.
        if (dirty.intersects(bar.toAlignedRect()))
            painter.fillRect(bar, barBrush());
    }
    if (m_model->showRecordingTimer() && dirty.intersects(m_labelPixels))
        painter.drawImage(m_labelPixels.topLeft(), m_labelImage);
}

const QBrush &VoiceWaveformView::barBrush()
{
    // Top to bottom of whichever bar it fills: one brush for every bar and frame.
    static const QBrush brush = [] {
        QLinearGradient gradient(0, 0, 0, 1);
        // ObjectMode makes the 0-to-1 gradient span each filled rectangle, so every bar runs from
        // the primary colour at its top to the secondary at its bottom with a single brush.
        gradient.setCoordinateMode(QGradient::ObjectMode);
        gradient.setColorAt(0, AppConstants::brandColorPrimary());
        gradient.setColorAt(1, AppConstants::brandColorSecondary());
        return QBrush(gradient);
    }();
    return brush;
}

void VoiceWaveformView::renderLabel()
{
    m_labelPixels = m_labelFrame.toAlignedRect();
    const qreal ratio = devicePixelRatioF();
    // The image is sized in device pixels and tagged with the ratio so the painter works in
    // logical coordinates and the blit stays sharp.
    m_labelImage = QImage(m_labelPixels.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    m_labelImage.setDevicePixelRatio(ratio);
    m_labelImage.fill(Qt::transparent);
    // An empty frame leaves a blank image, which paintEvent never reaches because nothing
    // intersects it.
    if (m_labelPixels.isEmpty())
        return;
    QPainter painter(&m_labelImage);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Shifts the frame's widget coordinates onto the image's origin.
    painter.translate(-m_labelPixels.topLeft());
    RecordingTimerSubView::paint(painter, m_labelFrame, m_labelText);
}

void VoiceWaveformView::resizeEvent(QResizeEvent *event)
{
    OverlayContentView::resizeEvent(event);
    if (m_radialMenu)
        m_radialMenu->setGeometry(rect());
    // Bar count and label frame both depend on the width, so everything is recomputed after a
    // resize.
    samplesChanged();
}
