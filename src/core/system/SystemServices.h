#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>
#include <optional>
#include <set>

class FileRevealer;
class KeyChordPoster;
class RunningApplications;
class WindowSystem;

// The desktop facilities behind the AppHelpers system queries and actions, plus the hooks into
// the shell they need.
struct SystemServices {
    std::shared_ptr<WindowSystem> windowSystem;
    std::shared_ptr<KeyChordPoster> keyChordPoster;
    std::shared_ptr<RunningApplications> runningApplications;
    std::shared_ptr<FileRevealer> fileRevealer;

    // Sends MenuOption.settings to the status menu's handler; empty = no application delegate.
    std::function<void()> openSettings;

    // KeyboardShortcutManager.keysSet: key codes bound as single keys or modifiers; none = not known yet.
    std::function<std::optional<std::set<quint16>>()> keysSet;
};

namespace AppHelpers {

// Main thread, at start-up (and in tests). Facilities left empty get the desktop's own.
void installSystemServices(SystemServices services);

// The installed facilities; the desktop's own ones are made on first use when none were installed.
// Any thread.
std::shared_ptr<WindowSystem> windowSystem();
std::shared_ptr<KeyChordPoster> keyChordPoster();
std::shared_ptr<RunningApplications> runningApplications();
std::shared_ptr<FileRevealer> fileRevealer();
std::function<void()> openSettingsHook();
std::function<std::optional<std::set<quint16>>()> keysSetHook();

} // namespace AppHelpers
