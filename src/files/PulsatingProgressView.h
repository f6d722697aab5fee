#pragma once

#include <QProgressBar>

class QPropertyAnimation;

// An indeterminate bar for work whose length is unknown: a highlight sweeps across the track from
// left to right, again and again, for as long as the bar is on screen. A hidden bar costs nothing.
class PulsatingProgressView : public QProgressBar {
    Q_OBJECT
    Q_PROPERTY(qreal offset READ offset WRITE setOffset)

public:
    // Where the highlight's left edge starts, as a share of the width: just outside the track.
    static constexpr qreal kStartOffset = -0.3;
    // The highlight's width, as a share of the width.
    static constexpr qreal kHighlightWidth = 0.3;
    static constexpr int kSweepMs = 1500;

    explicit PulsatingProgressView(int height, QWidget *parent = nullptr);

    qreal offset() const { return m_offset; }
    void setOffset(qreal offset);
    bool isAnimating() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QPropertyAnimation *m_sweep;
    qreal m_offset = kStartOffset;
};
