#pragma once

#include "overlays/OverlayContentView.h"

#include <QElapsedTimer>
#include <QTimer>

class UserDefaults;

// The AI-processing overlay: three four-pointed glints and four dots in the brand colours, pulsing
// out of phase (2.4 s period) until the overlay is removed.
class IntelligizingOverlayView : public OverlayContentView {
    Q_OBJECT

public:
    explicit IntelligizingOverlayView(UserDefaults &defaults, QWidget *parent = nullptr);
    ~IntelligizingOverlayView() override;

    bool animate() const { return m_animate; }
    QRegion drawnRegion() const override;
    // Draws the particles as they stand `seconds` after the view came on screen (none: the first frame).
    void paintParticles(QPainter &painter, std::optional<double> seconds) const;

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    int overlaySize() const;

    UserDefaults &m_defaults;
    bool m_animate = false;
    QElapsedTimer m_sinceShown;
    QTimer m_frameTimer;
};
