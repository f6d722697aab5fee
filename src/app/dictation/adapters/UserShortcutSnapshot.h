#pragma once

#include "app/dictation/ports/DictationShortcut.h"

#include <memory>
#include <optional>

class UserShortcut;

// The flow's copy of a shortcut row, keeping the row itself for the app state.
std::optional<DictationShortcut> dictationShortcut(const std::shared_ptr<UserShortcut> &row);
