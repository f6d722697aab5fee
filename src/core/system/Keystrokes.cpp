/*
 * Implements "switch back" by activating a window of another application. It needs no simulated
 * key chord. windowToReturnTo picks the target, which is the remembered window when it still
 * qualifies and otherwise the front-most qualifying window, and postCommandTabKeystroke activates
 * it.
 */
#include "core/system/Keystrokes.h"

#include "core/LogManager.h"
#include "core/system/RememberedWindow.h"
#include "core/system/SystemServices.h"
#include "platform/KeyChordPoster.h"
#include "platform/WindowSystem.h"

#include <QCoreApplication>

namespace {
std::optional<WindowSystem::WindowId> windowToReturnTo(WindowSystem &system)
{
    const qint64 ownPid = QCoreApplication::applicationPid();
    // A window qualifies when it belongs to another process, is ordinary and is not hidden. A
    // window whose info cannot be read is rejected.
    const auto usable = [&](WindowSystem::WindowId window) {
        const auto info = system.windowInfo(window);
        return info && info->pid != ownPid && info->isOrdinary && !info->isHidden;
    };
    // The remembered window can have closed or been hidden since it was stored, so it is checked
    // again before use.
    if (const auto remembered = AppHelpers::rememberedWindow(); remembered && usable(*remembered))
        return remembered;
    for (const auto window : system.windowsFrontToBack()) {
        if (usable(window))
            return window;
    }
    return std::nullopt;
}
} // namespace

namespace AppHelpers {

bool postCommandTabKeystroke()
{
    const auto system = windowSystem();
    const auto target = system ? windowToReturnTo(*system) : std::nullopt;
    // The short-circuit means system is non-null whenever target is set.
    if (!target || !system->activateWindow(*target)) {
        LogManager::shared().log(
            LogLevel::warning,
            QStringLiteral("postCommandTabKeystroke() - no window of another application to return to"));
    }
    // A failed activation is only logged; callers always get true.
    return true;
}

} // namespace AppHelpers
