#pragma once

#include <cstdint>
#include <memory>

// Whether a top-level window has an entry in the taskbar and the window switcher: the Linux form
// of showing or hiding the application's Dock icon.
class TaskbarEntry {
public:
    virtual ~TaskbarEntry() = default;

    // `window`: the native window id of a mapped top-level window. False when it could not be asked.
    virtual bool setShownInTaskbar(std::uintptr_t window, bool shown) = 0;

    // X11 (EWMH _NET_WM_STATE_SKIP_TASKBAR/_SKIP_PAGER) when a display answers; otherwise a no-op.
    static std::unique_ptr<TaskbarEntry> create();
};
