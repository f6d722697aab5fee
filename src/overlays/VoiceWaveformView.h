#pragma once

#include "overlays/OverlayContentView.h"

#include <QBrush>
#include <QImage>

#include <memory>

class FloatingRecordView;
class VoiceWaveformOverlayView;

// The recording overlay: the level bars, the elapsed-time label and, with the AI tools on, the radial
// menu around them. Takes no clicks itself (the "recording" region or the menu's regions do).
class VoiceWaveformView : public OverlayContentView {
    Q_OBJECT

public:
    VoiceWaveformView(std::unique_ptr<VoiceWaveformOverlayView> model, QWidget *parent = nullptr);
    ~VoiceWaveformView() override;

    VoiceWaveformOverlayView &viewModel() const { return *m_model; }
    // The radial menu shown over the bars; it becomes a child of this view.
    void setRadialMenu(FloatingRecordView *menu);
    FloatingRecordView *radialMenu() const { return m_radialMenu; }

    QRegion drawnRegion() const override;
    std::vector<HitRegion> hitRegions() const override;

    // The bars' rectangles for the current samples, leftmost first.
    std::vector<QRectF> barRects() const;
    QRectF timerFrame() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void samplesChanged();
    void renderLabel();
    static const QBrush &barBrush();

    std::unique_ptr<VoiceWaveformOverlayView> m_model;
    FloatingRecordView *m_radialMenu = nullptr; // child
    // What was last drawn and reported: the bars (and their bounding box, repainted on the next change)
    // and the bars with the label as a region. Repainting only there leaves the cancel button alone,
    // whose emoji is costly to draw 33 times a second.
    std::vector<QRectF> m_barRects;
    QRect m_barsBounds;
    QRegion m_ownRegion;
    QRegion m_lastRegion;
    // The label's text and frame, redone when the time moves on.
    QString m_labelText;
    QRectF m_labelFrame;
    // The label drawn once per text: laying its text out 33 times a second costs more than the bars.
    QImage m_labelImage;
    QRect m_labelPixels;
    double m_labelForElapsed = -1;
    bool m_labelForAITools = false;
    int m_labelForWidth = -1;
};
