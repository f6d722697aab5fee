/*
 * Places the radial menu's entries on a ring inside the overlay square. angle() pins the stop
 * entry at 0 degrees and voice to text at 180, and spreads the AI items evenly between them, the
 * first half below and the rest above. itemCentre() turns that angle into a point on the ring.
 */
#include "overlays/RadialMenuGeometry.h"

#include "core/StringUtilities.h"

#include <QTextBoundaryFinder>

#include <cmath>
#include <numbers>

namespace RadialMenuGeometry {

double ringRadius(double overlaySize)
{
    // For S = 112, R = 34: an entry 44 across centred on the ring at 56 + 34 = 90 reaches the edge
    // at 112.
    return (overlaySize - 44) / 2;
}

double angle(const std::vector<PickerItemWrapper> &itemsWithStop, const PickerItemWrapper &item)
{
    if (item.isCancel)
        return 0;
    if (item.id == PickerItemWrapper::kRecordAndTranscribeId)
        return 180;
    std::vector<const PickerItemWrapper *> ai;
    for (const PickerItemWrapper &entry : itemsWithStop) {
        if (!entry.isCancel && entry.id != PickerItemWrapper::kRecordAndTranscribeId)
            ai.push_back(&entry);
    }
    const int n = int(ai.size());
    int i = -1;
    for (int k = 0; k < n; ++k) {
        if (ai[size_t(k)]->id == item.id) {
            i = k;
            break;
        }
    }
    if (i < 0)
        return 0;
    // With n = 5 AI items, h = 2: items 0 and 1 sit at 60 and 120 degrees (below), and items 2 to
    // 4 at 225, 270 and 315 (above); 0 and 180 stay free.
    const int h = n / 2;
    if (i < h)
        return 180.0 / (h + 1) * (i + 1);
    return 180 + 180.0 / (n - h + 1) * (i - h + 1);
}

QPointF itemCentre(double overlaySize, double degrees)
{
    const double c = overlaySize / 2;
    const double r = ringRadius(overlaySize);
    const double a = degrees * std::numbers::pi / 180;
    return {c + std::cos(a) * r, c + std::sin(a) * r};
}

double itemDiameter(const PickerItemWrapper &item)
{
    return item.isCancel ? kStopDiameter : kItemDiameter;
}

double centreRadius(double overlaySize)
{
    return ringRadius(overlaySize) - 22;
}

QString label(const PickerItemWrapper &item)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, item.emoji);
    const qsizetype end = finder.toNextBoundary();
    const QString first = end > 0 ? item.emoji.left(end) : QString();
    if (!first.isEmpty() && StringUtilities::containsEmoji(first))
        return item.emoji.toUpper();
    return item.title.left(2).toUpper();
}

} // namespace RadialMenuGeometry
