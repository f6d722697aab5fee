/*
 * Computes where an overlay's canvas goes on a screen. place takes the origin from continuous
 * speech, a dragged point, a reused current position, the active window or the position table. It
 * then keeps the last centre for a resized overlay and clamps the window onto the screen. The
 * window sits pad = (canvas side − window side) / 2 inside the canvas, which canvasOriginForDrop
 * undoes for a dropped window.
 */
#include "overlays/OverlayPlacement.h"

#include <algorithm>
#include <cmath>

namespace OverlayPlacement {
namespace {

// The canvas origins of the placement table. Screen edges: right and bottom are the first
// coordinates past the screen.
struct Edges {
    double left, top, right, bottom, midX, midY;
};

Edges edgesOf(const QRect &screen)
{
    const double left = screen.x(), top = screen.y();
    const double right = left + screen.width(), bottom = top + screen.height();
    return {left, top, right, bottom, (left + right) / 2, (top + bottom) / 2};
}

// The top positions add s + kMargin and subtract c; screenBottomRight, customDragged and
// appBottomRight all fall through to the bottom-right formula after the switch.
QPointF tablePosition(OverlayPosition position, const Edges &f, double s, double c)
{
    switch (position) {
    case OverlayPosition::screenCenter:
        // The canvas whose bottom-left corner is s/2 left of and below the screen's centre.
        return {f.midX - s / 2, f.midY + s / 2 - c};
    case OverlayPosition::screenBottomLeft:
        return {f.left + kMargin, f.bottom - kMargin - c};
    case OverlayPosition::screenTopRight:
        return {f.right - s - kMargin, f.top + s + kMargin - c};
    case OverlayPosition::screenTopLeft:
        return {f.left + kMargin, f.top + s + kMargin - c};
    case OverlayPosition::screenBottomRight:
    case OverlayPosition::customDragged:
    case OverlayPosition::appBottomRight:
        break;
    }
    return {f.right - s - kMargin, f.bottom - kMargin - c};
}

// Keeps the whole window on the screen; on a screen smaller than the window its left or top edge.
QPointF clamp(const QPointF &canvas, const Edges &f, double s, double pad)
{
    // Clamping works on the window, not the canvas: it shifts in by pad, fits side s between the
    // edges, and shifts back; max after min lets the left or top edge win on a too small screen.
    const double x = std::max(f.left, std::min(canvas.x() + pad, f.right - s));
    const double y = std::max(f.top, std::min(canvas.y() + pad, f.bottom - s));
    return {x - pad, y - pad};
}

Result finish(const QPointF &canvas, const Input &input, double pad)
{
    Result result;
    result.canvasOrigin = canvas;
    result.windowFrame = QRect(static_cast<int>(std::lround(canvas.x() + pad)),
                               static_cast<int>(std::lround(canvas.y() + pad)), input.size, input.size);
    return result;
}

} // namespace

double canvasSide(int overlaySize, int floatingRecordButtonSize)
{
    return std::max(overlaySize, floatingRecordButtonSize);
}

Result place(const Input &input)
{
    const double s = input.size;
    const double c = canvasSide(input.overlaySize, input.floatingRecordButtonSize);
    const double pad = (c - s) / 2;
    const Edges f = edgesOf(input.screen);

    // In continuous speech the overlay goes to the clamped bottom-right position, ignoring dragged
    // points, stored positions and the last centre.
    if (input.appStatus == AppActivity::continuousSpeechActive) {
        Result result =
            finish(clamp(tablePosition(OverlayPosition::screenBottomRight, f, s, c), f, s, pad), input, pad);
        result.continuousSpeech = true;
        return result;
    }

    std::optional<OverlayPosition> position;
    QPointF canvas;
    // With the floating button on, a stored dragged point is the canvas origin, else the
    // screen-centre position; with it off, dragged points are ignored.
    const bool dragged = input.floatingButtonActivation && input.draggedPoint.has_value();
    if (input.floatingButtonActivation) {
        canvas = dragged ? *input.draggedPoint : tablePosition(OverlayPosition::screenCenter, f, s, c);
    } else if ((input.appStatus == AppActivity::processing || input.type == OverlayType::transcribing ||
                input.type == OverlayType::intelligizing) &&
               input.currentPosition) {
        canvas = *input.currentPosition;
    } else {
        // A missing or unknown stored name falls back to appBottomRight, which uses the active
        // window when there is one and the bottom-right table position otherwise.
        position = input.storedPositionName ? fromRawValue<OverlayPosition>(*input.storedPositionName) : std::nullopt;
        if (!position)
            position = OverlayPosition::appBottomRight;
        if (*position == OverlayPosition::appBottomRight && input.activeWindowFrame) {
            // The window's bottom-right corner on the active window's.
            const QRect &w = *input.activeWindowFrame;
            canvas = QPointF(w.x() + w.width() - s - pad, w.y() + w.height() - s - pad);
        } else {
            canvas = tablePosition(*position, f, s, c);
        }
    }

    // A resized overlay, or the recording overlay replacing the button, keeps the last centre.
    if (!dragged && input.lastShownOverlayType && *input.lastShownOverlayType == input.type &&
        input.lastOverlayCenter != QPointF(0, 0) && input.lastOverlaySize != input.size)
        canvas = QPointF(input.lastOverlayCenter.x() - s / 2 - pad, input.lastOverlayCenter.y() - s / 2 - pad);

    // The last-centre rule above: the same type reshown at size 112 with overlaySize 112 after a
    // centre of (500,300) gives pad 0 and a canvas at (444,244), keeping the centre.
    Result result = finish(clamp(canvas, f, s, pad), input, pad);
    result.position = position;
    return result;
}

QPointF canvasOriginForDrop(const QPointF &windowOrigin, int size, int overlaySize, int floatingRecordButtonSize)
{
    // Undoes the pad offset place adds: a 48-pixel button with overlaySize 112 has pad 32, so a
    // drop at (200,100) stores (168,68).
    const double pad = (canvasSide(overlaySize, floatingRecordButtonSize) - size) / 2;
    return windowOrigin - QPointF(pad, pad);
}

std::optional<int> targetScreenIndex(const std::vector<std::optional<QString>> &screenIds, const QString &preferredId,
                                     std::optional<int> pointerScreen, std::optional<int> primaryScreen)
{
    // Screens without an id never match; with no match the pointer's screen, then the primary one,
    // is returned, and both may be none.
    for (int i = 0; i < static_cast<int>(screenIds.size()); ++i) {
        if (screenIds[i] && *screenIds[i] == preferredId)
            return i;
    }
    return pointerScreen ? pointerScreen : primaryScreen;
}

} // namespace OverlayPlacement
