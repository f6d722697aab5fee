#pragma once

#include <QString>

// The ids of the overlays' hit regions.
namespace OverlayRegionIds {
inline const QString cancel = QStringLiteral("cancel");
inline const QString recording = QStringLiteral("recording");
inline const QString button = QStringLiteral("button");
} // namespace OverlayRegionIds
