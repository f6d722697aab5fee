/*
 * Answers whether this process owns the front window and whether a shortcut should act globally.
 * It also finds the frame of the active application's main window and the screen under the
 * pointer. Every window query goes through the shared windowSystem(). shouldHandleAsGlobal also
 * reads the AppStateRealtimeMirror, so it never waits for the main thread.
 */
#include "core/system/FrontmostApplication.h"

#include "core/LogManager.h"
#include "core/system/AppStateRealtimeMirror.h"
#include "core/system/SystemServices.h"
#include "platform/WindowSystem.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

namespace {
// A window must be strictly taller than this: 72 is skipped, 73 is accepted.
constexpr int kMinimumWindowHeight = 72;
}

namespace AppHelpers {

QScreen *screenContainingMouse()
{
    const QPoint pointer = QCursor::pos();
    const auto screens = QGuiApplication::screens();
    // Screens with overlapping geometry resolve to the first one in Qt's list.
    for (QScreen *screen : screens) {
        if (screen->geometry().contains(pointer))
            return screen;
    }
    return nullptr;
}

bool isFrontmostAppThisApp()
{
    const auto system = windowSystem();
    const qint64 ownPid = QCoreApplication::applicationPid();
    const auto pid = system ? system->activeWindowPid() : std::nullopt;
    // No window system, no active window or an unknown owner all count as not ours.
    if (!pid || *pid != ownPid)
        return false;
    // The active window's owner is learnt from an event, a few milliseconds after a switch to another
    // application; a shortcut pressed in between must not be taken for one of our own windows. The
    // keyboard focus, asked of the server, has moved already.
    const auto focus = system->keyboardFocusPid();
    // An unknown focus owner leaves the active-window answer standing.
    return !focus || *focus == ownPid;
}

bool shouldHandleAsGlobal()
{
    // Example: this app is in front, the pointer is over the content view and the history tab
    // shows, so the result is false. With the ai tab showing instead, the result is true.
    if (!isFrontmostAppThisApp())
        return true;
    const AppStateRealtimeMirror &mirror = AppStateRealtimeMirror::shared();
    // With this app in front, a pointer off the content view keeps the shortcut local, whatever
    // tab shows.
    if (!mirror.userIsHoveringContentView())
        return false;
    const ContentViewTab tab = mirror.selectedContentViewTab();
    return tab == ContentViewTab::ai || tab == ContentViewTab::sendreport;
}

std::optional<QRect> getFrontMostApplicationFocusedWindowDimensions()
{
    // Each failure path logs the same warning and returns an empty optional.
    const auto fail = [] {
        LogManager::shared().log(
            LogLevel::warning,
            QStringLiteral("getFrontMostApplicationFocusedWindowDimensions() - unable to get a window, returning nil"));
        return std::optional<QRect>();
    };
    const auto system = windowSystem();
    if (!system || !system->isAvailable())
        return fail();
    const auto active = system->activeWindow();
    const auto activeInfo = active ? system->windowInfo(*active) : std::nullopt;
    if (!activeInfo || !activeInfo->pid)
        return fail();
    // WM_CLASS stands in for the application's name.
    const QString name = !activeInfo->wmClassName.isEmpty() ? activeInfo->wmClassName : activeInfo->wmClassInstance;
    if (name.isEmpty())
        return fail();
    const qint64 pid = *activeInfo->pid;
    const auto windows = system->windowsFrontToBack();
    LogManager::shared().log(LogLevel::info,
                             QStringLiteral("getFrontMostApplicationFocusedWindowDimensions() - activePID: %1, "
                                            "activeAppName: %2")
                                 .arg(pid)
                                 .arg(name));

    // The first matching window front to back wins. It need not be the active window itself, only
    // one of the same process.
    for (const auto window : windows) {
        const auto info = system->windowInfo(window);
        if (!info || info->pid != pid || !info->isOrdinary || info->isHidden || !info->frame)
            continue;
        // A short window of the same process, such as a toolbar strip, is skipped and the search
        // goes on.
        if (info->frame->height() > kMinimumWindowHeight)
            return info->frame;
    }
    LogManager::shared().log(LogLevel::warning,
                             QStringLiteral("getFrontMostApplicationFocusedWindowDimensions() - unable to unwrap "
                                            "kCGWindowBounds for selectedWindow: [:], returning nil"));
    return std::nullopt;
}

} // namespace AppHelpers
