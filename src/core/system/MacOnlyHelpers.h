#pragma once

#include <QString>

#include <optional>

// Helpers whose job exists only on macOS. Here they do nothing but log, and never run a command.
namespace AppHelpers {

// macOS resets the microphone entry of its privacy database so the next request prompts again.
// There is no such database here: logs and returns none.
std::optional<QString> privacyWipeMicrophone();

// macOS hides an item of the application's main menu bar. There is no main menu bar here.
void removeUnwantedMenuItems();

// macOS removes the application's own "AppleLanguages" override. There is none here.
void removeAppleLanguagesOverride();

// macOS opens a System Settings pane by its "x-apple.systempreferences:" address. Nothing to open here.
void openSystemSettingsPane(const QString &address);

} // namespace AppHelpers
