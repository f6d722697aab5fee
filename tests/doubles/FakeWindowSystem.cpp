/*
 * Answers window queries from the public tables a test fills. addWindow() puts the newest window
 * at the front of the stacking order, and a pid lookup returns nullopt when the chosen window id
 * has no entry.
 */
#include "FakeWindowSystem.h"

void FakeWindowSystem::addWindow(const WindowInfo &info)
{
    windows.insert(info.id, info);
    frontToBack.insert(frontToBack.begin(), info.id);
}

void FakeWindowSystem::setActive(std::optional<WindowId> window)
{
    active = window;
    emit activeWindowChanged();
}

std::optional<qint64> FakeWindowSystem::keyboardFocusPid() const
{
    // The explicit focus wins over the active window when it is set.
    const std::optional<WindowId> window = focus ? focus : active;
    if (!window || !windows.contains(*window))
        return std::nullopt;
    return windows.value(*window).pid;
}

std::optional<qint64> FakeWindowSystem::activeWindowPid() const
{
    if (!active || !windows.contains(*active))
        return std::nullopt;
    return windows.value(*active).pid;
}

std::optional<WindowSystem::WindowInfo> FakeWindowSystem::windowInfo(WindowId window) const
{
    if (!windows.contains(window))
        return std::nullopt;
    return windows.value(window);
}

bool FakeWindowSystem::activateWindow(WindowId window)
{
    // Every attempt is logged, even for an unknown id.
    activated.push_back(window);
    if (!windows.contains(window))
        return false;
    setActive(window);
    return true;
}
