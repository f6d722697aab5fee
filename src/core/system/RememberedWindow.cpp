/*
 * Keeps the last active window of another process in one atomic window id, so any thread can read
 * it without a lock. rememberFrontmostWindow writes it, rememberedWindow reads it, and
 * forgetRememberedWindow clears it.
 */
#include "core/system/RememberedWindow.h"

#include "core/system/SystemServices.h"

#include <QCoreApplication>

#include <atomic>

namespace {
// 0 = none (X11's None).
std::atomic<WindowSystem::WindowId> g_remembered{0};
} // namespace

namespace AppHelpers {

std::optional<WindowSystem::WindowId> rememberedWindow()
{
    const auto window = g_remembered.load();
    return window == 0 ? std::nullopt : std::optional<WindowSystem::WindowId>(window);
}

void rememberFrontmostWindow()
{
    const auto system = windowSystem();
    if (!system)
        return;
    const auto pid = system->activeWindowPid();
    // An unknown owner or our own window leaves the stored value alone, so it keeps naming the
    // last foreign window.
    if (!pid || *pid == QCoreApplication::applicationPid())
        return;
    if (const auto window = system->activeWindow())
        g_remembered.store(*window);
}

void forgetRememberedWindow()
{
    g_remembered.store(0);
}

} // namespace AppHelpers
