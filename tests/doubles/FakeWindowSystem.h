#pragma once

#include "platform/WindowSystem.h"

#include <QMap>

// A scripted desktop: windows with their owners and frames, a stacking order and an active window.
class FakeWindowSystem final : public WindowSystem {
    Q_OBJECT
public:
    using WindowSystem::WindowSystem;

    bool available = true;
    QMap<WindowId, WindowInfo> windows;
    std::vector<WindowId> frontToBack;
    std::optional<WindowId> active;
    std::optional<WindowId> focus;   // the keyboard focus, when it is not on the active window
    std::vector<WindowId> activated; // every activateWindow() call

    // Adds a window on top of the stack.
    void addWindow(const WindowInfo &info);
    // Makes the window active and tells listeners, as a window manager would.
    void setActive(std::optional<WindowId> window);

    bool isAvailable() const override { return available; }
    std::optional<WindowId> activeWindow() const override { return active; }
    std::optional<qint64> activeWindowPid() const override;
    std::optional<qint64> keyboardFocusPid() const override;
    std::vector<WindowId> windowsFrontToBack() const override { return frontToBack; }
    std::optional<WindowInfo> windowInfo(WindowId window) const override;
    bool activateWindow(WindowId window) override;
};
