#pragma once

#include "core/OverlayType.h"
#include "overlays/OverlayContentView.h"

// A stand-in content: a filled circle for the floating button, a filled rounded square for the other
// overlays, in the brand colour.
class PlainOverlayView : public OverlayContentView {
    Q_OBJECT

public:
    PlainOverlayView(OverlayType type, QWidget *parent = nullptr);

    QRegion drawnRegion() const override;
    OverlayType type() const { return m_type; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    OverlayType m_type;
};
