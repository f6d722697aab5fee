#pragma once

#include <QRect>

#include <optional>

class QScreen;

namespace AppHelpers {

// The first screen, in the screen list's order, whose geometry holds the pointer; null when none.
QScreen *screenContainingMouse();

// Whether the active window belongs to this process (compared by process id). False when no
// window is active or its owner is unknown. Any thread; answers from memory.
bool isFrontmostAppThisApp();

// Whether a shortcut pressed now acts globally: always while another application is in front;
// with this one in front only while the pointer is over the main window showing the AI or the
// send-report tab. Any thread; never waits for the main thread.
bool shouldHandleAsGlobal();

// The outer frame (root coordinates, y down) of the front-most ordinary window of the active
// window's application that is taller than 72 pixels; none otherwise. Main thread.
std::optional<QRect> getFrontMostApplicationFocusedWindowDimensions();

} // namespace AppHelpers
