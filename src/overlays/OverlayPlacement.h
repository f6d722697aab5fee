#pragma once

#include "core/AppActivity.h"
#include "core/OverlayPosition.h"
#include "core/OverlayType.h"

#include <QPointF>
#include <QRect>
#include <QString>

#include <optional>
#include <vector>

// Where an overlay goes, in global coordinates with the origin at the top-left and y down. Every
// stored or computed position is the top-left corner of the placement canvas, an invisible square
// of side max(overlaySize, floatingRecordButtonSize) in which the overlay window sits centred, so the
// floating button and the larger overlays that replace it share one centre.
namespace OverlayPlacement {

constexpr int kMargin = 20;

// What the placement reads; the caller gathers it from the settings, the screens and the delegate.
struct Input {
    OverlayType type = OverlayType::button;
    int size = 48; // the window's side
    int overlaySize = 112;
    int floatingRecordButtonSize = 48;
    bool floatingButtonActivation = true;
    AppActivity appStatus = AppActivity::idle;
    QRect screen;                              // the target screen's geometry
    std::optional<QString> storedPositionName; // overlayPositionPerScreen under the screen's key
    std::optional<QPointF> draggedPoint;       // draggedOverlayPositionPerScreen under the key
    std::optional<QRect> activeWindowFrame;    // the active window's outer frame
    std::optional<OverlayType> lastShownOverlayType;
    QPointF lastOverlayCenter;
    int lastOverlaySize = 0;
    std::optional<QPointF> currentPosition; // currentOverlayXPosition/YPosition
};

struct Result {
    QPointF canvasOrigin;
    QRect windowFrame;
    bool continuousSpeech = false;
    // The position of the table used (floating button off, no reused position).
    std::optional<OverlayPosition> position;
    // The window's centre, which becomes lastOverlayCenter.
    QPointF center() const { return QRectF(windowFrame).center(); }
};

double canvasSide(int overlaySize, int floatingRecordButtonSize);

Result place(const Input &input);

// The canvas origin stored for an overlay of side `size` whose window was dropped at `windowOrigin`.
QPointF canvasOriginForDrop(const QPointF &windowOrigin, int size, int overlaySize, int floatingRecordButtonSize);

// The screen an overlay goes to: the one whose identifier is the preferred one, else the one under
// the pointer, else the primary one. Indexes into `screenIds`.
std::optional<int> targetScreenIndex(const std::vector<std::optional<QString>> &screenIds, const QString &preferredId,
                                     std::optional<int> pointerScreen, std::optional<int> primaryScreen);

} // namespace OverlayPlacement
