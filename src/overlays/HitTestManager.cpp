/*
 * Keeps the process-wide list of overlay hit regions and turns left presses and releases into
 * region actions. Registration replaces any region with the same id and appends the new one; each
 * change emits regionsChanged. regionAt prefers the nearest circle over any rectangle. A press
 * records its region's id, and the release runs that region's action only when it lands in the
 * same region. inputRegion unites the regions for one window.
 */
#include "overlays/HitTestManager.h"

#include <QLineF>

#include <algorithm>
#include <utility>

HitTestManager &HitTestManager::shared()
{
    // A function-local static, created on first use.
    static HitTestManager manager;
    return manager;
}

void HitTestManager::addSquareOverlayRegion(const QString &id, const QRectF &frame, std::function<void()> action)
{
    OverlayHitRegion region;
    region.id = id;
    region.frame = frame;
    region.isSquare = true;
    region.action = std::move(action);
    replace(std::move(region));
}

QString HitTestManager::addCircularRegion(const QString &id, const QPointF &center, double radius,
                                          std::function<void()> action)
{
    OverlayHitRegion region;
    region.id = id;
    region.center = center;
    region.radius = radius;
    region.action = std::move(action);
    replace(std::move(region));
    return id;
}

void HitTestManager::replace(OverlayHitRegion region)
{
    // Erase then append: a re-registered region moves to the end, which changes who wins ties.
    std::erase_if(m_regions, [&](const OverlayHitRegion &r) { return r.id == region.id; });
    m_regions.push_back(std::move(region));
    emit regionsChanged();
}

void HitTestManager::clearAllOverlayRegions()
{
    // No signal when the list is already empty.
    if (m_regions.empty())
        return;
    m_regions.clear();
    emit regionsChanged();
}

const OverlayHitRegion *HitTestManager::regionAt(const QPointF &point) const
{
    const OverlayHitRegion *nearestCircle = nullptr;
    double nearest = 0;
    const OverlayHitRegion *firstSquare = nullptr;
    for (const OverlayHitRegion &region : m_regions) {
        if (!region.contains(point))
            continue;
        // Rectangles are only a fallback; the first one in list order wins.
        if (region.isSquare) {
            if (!firstSquare)
                firstSquare = &region;
            continue;
        }
        const double distance = QLineF(region.center, point).length();
        // `<` keeps the earlier circle on a tie.
        if (!nearestCircle || distance < nearest) {
            nearestCircle = &region;
            nearest = distance;
        }
    }
    return nearestCircle ? nearestCircle : firstSquare;
}

bool HitTestManager::leftMouseDown(const QPointF &point)
{
    const OverlayHitRegion *region = regionAt(point);
    // A press outside every region clears any earlier press.
    m_pressedRegionId = region ? std::optional<QString>(region->id) : std::nullopt;
    return region != nullptr;
}

bool HitTestManager::leftMouseUp(const QPointF &point)
{
    // The press is cleared on every release, even one outside all regions.
    const auto pressed = std::exchange(m_pressedRegionId, std::nullopt);
    const OverlayHitRegion *region = regionAt(point);
    if (!region)
        return false;
    // Example: press in A, release in B runs nothing but still returns true.
    if (pressed && *pressed == region->id && region->action) {
        // The action may register new regions: run a copy.
        const auto action = region->action;
        action();
    }
    return true;
}

QRegion HitTestManager::inputRegion(const QRect &windowFrame) const
{
    QRegion united;
    for (const OverlayHitRegion &region : m_regions)
        united += region.pixelRegion(windowFrame.topLeft());
    // Each region is moved into window pixels, and the union is clipped to the window's own
    // rectangle.
    return united.intersected(QRect(QPoint(0, 0), windowFrame.size()));
}
