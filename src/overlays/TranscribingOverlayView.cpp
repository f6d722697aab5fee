/*
 * Animates three dots while transcription runs. A 150 ms step timer moves the highlight to the
 * next dot. A 30 ms frame timer repaints during each step, so the highlight eases between the two
 * dots. Showing the widget starts the step timer, and hiding it stops both timers. paintEvent()
 * takes each step's progress from the time since step(), and drawnRegion() gives circles that hold
 * each dot at its largest.
 */
#include "overlays/TranscribingOverlayView.h"

#include "core/AppConstants.h"
#include "core/LogManager.h"
#include "overlays/TranscribingDots.h"

#include <QLinearGradient>
#include <QPainter>

namespace {
void log(LogLevel level, const QString &text)
{
    LogManager::shared().log(level, text);
}
// Frames drawn while a step eases in.
constexpr int kFrameMs = 30;
} // namespace

TranscribingOverlayView::TranscribingOverlayView(QWidget *parent) : OverlayContentView(parent)
{
    // Only the dots are painted, and mouse events go past this widget to its parent.
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_animationTimer.setInterval(TranscribingDots::kStepMs);
    connect(&m_animationTimer, &QTimer::timeout, this, &TranscribingOverlayView::step);
    m_frameTimer.setInterval(kFrameMs);
    // The frame timer runs for only one step: once 150 ms have passed since step(), it stops after
    // a last repaint at full progress, so no frames are drawn while the dots are at rest.
    connect(&m_frameTimer, &QTimer::timeout, this, [this] {
        if (m_sinceStep.elapsed() >= TranscribingDots::kStepMs)
            m_frameTimer.stop();
        update();
    });
}

TranscribingOverlayView::~TranscribingOverlayView() = default;

void TranscribingOverlayView::showEvent(QShowEvent *event)
{
    OverlayContentView::showEvent(event);
    log(LogLevel::info, QStringLiteral("TranscribingOverlayView.onAppear() - Starting animation"));
    startAnimation();
}

void TranscribingOverlayView::hideEvent(QHideEvent *event)
{
    OverlayContentView::hideEvent(event);
    log(LogLevel::info, QStringLiteral("TranscribingOverlayView.onDisappear() - Stopping animation"));
    stopAnimation();
}

void TranscribingOverlayView::startAnimation()
{
    // The guard keeps a repeated show from restarting the step timer and shifting its interval.
    if (m_isAnimating) {
        log(LogLevel::warning, QStringLiteral("TranscribingOverlayView.startAnimation() - Animation already running"));
        return;
    }
    m_isAnimating = true;
    log(LogLevel::info, QStringLiteral("TranscribingOverlayView.startAnimation() - Creating animation timer"));
    m_animationTimer.start();
}

void TranscribingOverlayView::stopAnimation()
{
    log(LogLevel::info, QStringLiteral("TranscribingOverlayView.stopAnimation() - Stopping animation timer"));
    m_isAnimating = false;
    m_animationTimer.stop();
    m_frameTimer.stop();
}

void TranscribingOverlayView::step()
{
    // Until the first step, both dots are 0, so dot 0 draws fully highlighted; from here on the
    // two differ and appearance() blends them.
    m_previousDot = m_animatingDot;
    m_animatingDot = TranscribingDots::nextDot(m_animatingDot);
    m_sinceStep.start();
    m_frameTimer.start();
    update();
}

QRegion TranscribingOverlayView::drawnRegion() const
{
    // Room for a dot at its largest, so the shape stays put while the dots pulse.
    const double radius = TranscribingDots::kDotSize * TranscribingDots::kHighlightScale / 2 + 1;
    // Each circle has radius 8 * 1.3 / 2 + 1 = 6.2 points, 12.4 points across.
    QRegion region;
    for (const QPointF &centre : TranscribingDots::centres(width())) {
        const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
        region += QRegion(box.toAlignedRect(), QRegion::Ellipse);
    }
    return region;
}

void TranscribingOverlayView::paintEvent(QPaintEvent *event)
{
    (void)event;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Before the first step the elapsed timer is invalid, so the step counts as finished.
    const double progress = m_sinceStep.isValid() ? double(m_sinceStep.elapsed()) / TranscribingDots::kStepMs : 1.0;
    const auto centres = TranscribingDots::centres(width());
    for (int i = 0; i < 3; ++i) {
        const TranscribingDots::Appearance look =
            TranscribingDots::appearance(i, m_previousDot, m_animatingDot, progress);
        const double radius = TranscribingDots::kDotSize * look.scale / 2;
        const QRectF box(centres[size_t(i)].x() - radius, centres[size_t(i)].y() - radius, 2 * radius, 2 * radius);
        QLinearGradient gradient(box.topLeft(), box.bottomRight());
        gradient.setColorAt(0, AppConstants::brandColorPrimary());
        gradient.setColorAt(1, AppConstants::brandColorSecondary());
        painter.setOpacity(look.opacity);
        painter.setBrush(gradient);
        painter.drawEllipse(box);
    }
}
