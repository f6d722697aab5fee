#pragma once

#include "platform/InputHook.h"
#include "platform/KeyboardLayout.h"

#include <memory>

// The session's input hook and keyboard layout, one of each per process, made on first use on the
// GUI thread (the X11 implementations). Tests install doubles before anything asks for them.
class InputPlatform {
public:
    static InputHook &hook();
    static KeyboardLayout &keyboardLayout();

    // Replaces both (either may be null to keep the current one).
    static void install(std::unique_ptr<InputHook> hook, std::unique_ptr<KeyboardLayout> layout);

private:
    InputPlatform() = delete;
};
