#pragma once

#include "core/UserDefaults.h"

#include <QPointF>
#include <QString>

#include <optional>

// The stored settings the overlays read, shared with the settings pane that writes them.
namespace OverlaySettings {
inline const QString overlaySize = QStringLiteral("overlaySize");
inline const QString showRecordingTimer = QStringLiteral("showRecordingTimer");
inline const QString positionPerScreen = QStringLiteral("overlayPositionPerScreen");
inline const QString draggedPositionPerScreen = QStringLiteral("draggedOverlayPositionPerScreen");
inline const QString buttonPrefersDisplay = QStringLiteral("buttonPrefersDisplayUniqueID");
inline const QString floatingButtonActivation = QStringLiteral("floatingButtonActivation");
inline const QString buttonSize = QStringLiteral("floatingRecordButtonSize");
inline const QString buttonTransparency = QStringLiteral("floatingRecordButtonTransparency");
inline const QString showAITools = QStringLiteral("floatingRecordShowAITools");

// A stored dragged point that stands for none.
inline const QPointF noDraggedPoint(-999999999, 999999999);

// The point the overlay was dragged to on that display, if any.
inline std::optional<QPointF> draggedPoint(const UserDefaults &defaults, const QString &displayID)
{
    const auto dragged = defaults.dictionary<QPointF>(draggedPositionPerScreen);
    const auto found = dragged.constFind(displayID);
    if (found == dragged.constEnd() || *found == noDraggedPoint)
        return std::nullopt;
    return *found;
}
} // namespace OverlaySettings
