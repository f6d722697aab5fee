#pragma once

#include "core/MicDevice.h"

#include <optional>

// A command the status menu hands to the application's handler. Only changeMic carries a device.
struct MenuOption {
    enum class Kind { changeMic, settings, chooseMic, quit, history, ai, substitutions, fileToText, cancel, help };

    Kind kind = Kind::settings;
    std::optional<MicDevice> mic; // set for changeMic

    static MenuOption changeMic(MicDevice device) { return MenuOption{Kind::changeMic, std::move(device)}; }
    static MenuOption of(Kind kind) { return MenuOption{kind, std::nullopt}; }

    friend bool operator==(const MenuOption &, const MenuOption &) = default;
};
