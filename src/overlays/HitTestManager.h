#pragma once

#include "overlays/OverlayHitRegion.h"

#include <QObject>
#include <QRegion>

#include <vector>

// The process-wide list of clickable overlay regions, in registration order. An overlay window's
// input shape is the union of the regions over it, so clicks anywhere else go to the window below
// and nothing has to be taken from the input hook. GUI thread.
class HitTestManager : public QObject {
    Q_OBJECT

public:
    static HitTestManager &shared();

    // Both replace every region with the same id and append the new one at the end.
    void addSquareOverlayRegion(const QString &id, const QRectF &frame, std::function<void()> action);
    QString addCircularRegion(const QString &id, const QPointF &center, double radius, std::function<void()> action);
    void clearAllOverlayRegions();

    const std::vector<OverlayHitRegion> &activeRegions() const { return m_regions; }

    // The region a global point falls in: among the circles that hold it the one with the nearest
    // centre (the earlier one on a tie), else the first rectangle that holds it.
    const OverlayHitRegion *regionAt(const QPointF &point) const;

    // A left press and release reaching an overlay window. A region's action runs for a release in
    // the region the press was in, and only then. Both answer whether a region took the event.
    bool leftMouseDown(const QPointF &point);
    bool leftMouseUp(const QPointF &point);
    // The press became a drag of its overlay: no release runs an action for it.
    void cancelPress() { m_pressedRegionId.reset(); }

    // The union of the regions over a window, in the window's own pixels.
    QRegion inputRegion(const QRect &windowFrame) const;

signals:
    void regionsChanged();

private:
    void replace(OverlayHitRegion region);

    std::vector<OverlayHitRegion> m_regions;
    std::optional<QString> m_pressedRegionId;
};
