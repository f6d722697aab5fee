#pragma once

#include "platform/WindowSystem.h"

#include <optional>

namespace AppHelpers {

// The window of another application that was active last: where "switch back" goes.
// Kept current from the window system's active-window changes; any thread.
std::optional<WindowSystem::WindowId> rememberedWindow();

// Remembers the active window now, unless it belongs to this process.
void rememberFrontmostWindow();

// Forgets it (tests).
void forgetRememberedWindow();

} // namespace AppHelpers
