/*
 * Holds the process's one input hook and one keyboard layout in function-local statics. Each is
 * made on first use through its create() factory, unless install has put one in first.
 */
#include "input/InputPlatform.h"

#include "platform/InputHook.h"
#include "platform/KeyboardLayout.h"

namespace {
std::unique_ptr<InputHook> &hookInstance()
{
    static std::unique_ptr<InputHook> instance;
    return instance;
}

std::unique_ptr<KeyboardLayout> &layoutInstance()
{
    static std::unique_ptr<KeyboardLayout> instance;
    return instance;
}
} // namespace

InputHook &InputPlatform::hook()
{
    auto &instance = hookInstance();
    if (!instance)
        instance = InputHook::create();
    return *instance;
}

KeyboardLayout &InputPlatform::keyboardLayout()
{
    auto &instance = layoutInstance();
    if (!instance)
        instance = KeyboardLayout::create();
    return *instance;
}

// A null argument leaves that slot unchanged. A replaced instance is destroyed, so references
// returned from earlier calls must not be used after this.
void InputPlatform::install(std::unique_ptr<InputHook> hook, std::unique_ptr<KeyboardLayout> layout)
{
    if (hook)
        hookInstance() = std::move(hook);
    if (layout)
        layoutInstance() = std::move(layout);
}
