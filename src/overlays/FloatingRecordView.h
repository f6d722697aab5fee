#pragma once

#include "overlays/OverlayContentView.h"
#include "overlays/PickerItemWrapper.h"

#include <QImage>
#include <QPointer>

#include <functional>
#include <optional>

class FloatingRecordViewModel;
class QPainter;

// What a click on the radial menu does; the application supplies it.
struct RadialMenuActions {
    std::function<void()> cancelRecordingAndProcessing;
    std::function<void()> activateRecordAndTranscribeShortcut;
    std::function<void(const QString &itemId)> activateSessionShortcut;
    // Ends the recording the way the active shortcut would (its key-up when held, else its key-down).
    std::function<void()> endRecordingThroughActiveShortcut;
};

// The radial menu around the recording overlay: the stop entry, the chosen AI items and voice to
// text on a ring, the hovered entry's title in the middle. Each entry takes the clicks on its own
// drawn circle, the middle ends the recording as its shortcut would.
class FloatingRecordView : public OverlayContentView {
    Q_OBJECT

public:
    FloatingRecordView(FloatingRecordViewModel &menuModel, RadialMenuActions actions, int overlaySize,
                       bool disableButtons = false, QWidget *parent = nullptr);
    ~FloatingRecordView() override;

    QRegion drawnRegion() const override;
    std::vector<HitRegion> hitRegions() const override;

    std::optional<QString> hoveredItemId() const { return m_hoveredItemId; }
    void setHoveredItemId(std::optional<QString> id);
    // The entry whose drawn circle holds `point` (view coordinates); none between them.
    std::optional<PickerItemWrapper> itemAt(const QPointF &point) const;
    QPointF centreOf(const PickerItemWrapper &item) const;
    QRectF hoverLabelFrame() const;

    void handleItemClick(const PickerItemWrapper &item);
    void handleCenterClick();

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QString hoveredTitle() const;
    QRegion itemsRegion() const;
    void paintItems(QPainter &painter) const;

    QPointer<FloatingRecordViewModel> m_menuModel;
    RadialMenuActions m_actions;
    int m_overlaySize;
    bool m_disableButtons;
    std::optional<QString> m_hoveredItemId;
    mutable std::optional<QRegion> m_drawnRegion;
    // The entries as last drawn.
    QImage m_layer;
    bool m_layerValid = false;
};
