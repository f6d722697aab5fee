#pragma once

#include "overlays/PickerItemWrapper.h"

#include <QPointF>

#include <vector>

// The radial menu's ring around the recording overlay, in the overlay's own points (origin at the
// top-left, y downwards): the stop entry on the right, voice to text on the left, the AI items spread
// over the lower then the upper half.
namespace RadialMenuGeometry {

inline constexpr double kItemDiameter = 44;
inline constexpr double kStopDiameter = 20;

// (S - 44) / 2.
double ringRadius(double overlaySize);
// The entry's angle in degrees (0 right, 90 below).
double angle(const std::vector<PickerItemWrapper> &itemsWithStop, const PickerItemWrapper &item);
// Centre of an entry at `degrees` on the ring.
QPointF itemCentre(double overlaySize, double degrees);
double itemDiameter(const PickerItemWrapper &item);
// The radius of the centre's click region: R - 22.
double centreRadius(double overlaySize);
// The text in an entry's circle: its emoji, else the first two letters of its title, upper case.
QString label(const PickerItemWrapper &item);

} // namespace RadialMenuGeometry
