#pragma once

#include "overlays/OverlayContentView.h"

#include <QElapsedTimer>
#include <QTimer>

// The transcribing overlay: three dots whose highlight walks from left to right, one step every
// 0.15 s, each step eased over its length.
class TranscribingOverlayView : public OverlayContentView {
    Q_OBJECT

public:
    explicit TranscribingOverlayView(QWidget *parent = nullptr);
    ~TranscribingOverlayView() override;

    void startAnimation();
    void stopAnimation();

    int animatingDot() const { return m_animatingDot; }
    bool isAnimating() const { return m_isAnimating; }
    QRegion drawnRegion() const override;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void step();

    int m_animatingDot = 0;
    int m_previousDot = 0;
    bool m_isAnimating = false;
    QTimer m_animationTimer;
    QTimer m_frameTimer;
    QElapsedTimer m_sinceStep;
};
