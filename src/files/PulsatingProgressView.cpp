/*
 * Draws a busy bar as a pale rounded track with a soft highlight that a looping property animation
 * sweeps from left to right. The animation writes the "offset" property through setOffset, which
 * stores the value and schedules a repaint; paintEvent turns that offset into the highlight's
 * position. showEvent resets the offset and starts the loop, and hideEvent stops it, so no frames
 * run while the bar is hidden.
 */
#include "files/PulsatingProgressView.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>

PulsatingProgressView::PulsatingProgressView(int height, QWidget *parent)
    : QProgressBar(parent), m_sweep(new QPropertyAnimation(this, "offset", this))
{
    // No known end: assistive technologies read it as busy.
    setRange(0, 0);
    setTextVisible(false);
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The sweep runs from -0.3 to 1.0. At -0.3 the 0.3-wide highlight spans -0.3..0, and at 1.0 it
    // spans 1.0..1.3, so each pass starts and ends wholly outside the track. A loop count of -1
    // repeats it without end.
    m_sweep->setStartValue(kStartOffset);
    m_sweep->setEndValue(1.0);
    m_sweep->setDuration(kSweepMs);
    m_sweep->setEasingCurve(QEasingCurve::InOutSine);
    m_sweep->setLoopCount(-1);
}

void PulsatingProgressView::setOffset(qreal offset)
{
    m_offset = offset;
    update();
}

bool PulsatingProgressView::isAnimating() const
{
    return m_sweep->state() == QAbstractAnimation::Running;
}

void PulsatingProgressView::showEvent(QShowEvent *event)
{
    QProgressBar::showEvent(event);
    m_offset = kStartOffset;
    m_sweep->start();
}

void PulsatingProgressView::hideEvent(QHideEvent *event)
{
    QProgressBar::hideEvent(event);
    m_sweep->stop();
    m_offset = kStartOffset;
}

void PulsatingProgressView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = rect();
    // A radius of half the height makes the clip a pill shape; both the track and the highlight
    // are cut to it.
    const qreal radius = track.height() / 2.0;
    QPainterPath clip;
    clip.addRoundedRect(track, radius, radius);
    painter.setClipPath(clip);

    QColor base = palette().color(QPalette::Highlight);
    QColor trackColor = base;
    trackColor.setAlphaF(0.2f);
    painter.fillRect(track, trackColor);

    const qreal width = track.width() * kHighlightWidth;
    // Example: a 200 px track gives a 60 px highlight. At offset 0.5 its left edge is at 100, and
    // it covers 100 to 160. Any part beyond the track is clipped away.
    const QRectF highlight(track.left() + track.width() * m_offset, track.top(), width, track.height());
    QLinearGradient gradient(highlight.topLeft(), highlight.topRight());
    QColor clear = base;
    clear.setAlphaF(0.0f);
    gradient.setColorAt(0.0, clear);
    gradient.setColorAt(0.5, base);
    gradient.setColorAt(1.0, clear);
    painter.fillRect(highlight, gradient);
}
