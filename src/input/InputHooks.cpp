/*
 * Holds one process-wide InputHooks value and answers three boolean services from it, each using
 * its default when its hook is empty.
 */
#include "input/InputHooks.h"

#include "core/system/FrontmostApplication.h"
#include "input/ShortcutActionHandler.h"
#include "platform/AccessibilityProbe.h"

namespace {
InputHooks &hooksInstance()
{
    static InputHooks hooks;
    return hooks;
}
} // namespace

namespace InputServices {

void installInputHooks(InputHooks hooks)
{
    hooksInstance() = std::move(hooks);
}

const InputHooks &inputHooks()
{
    return hooksInstance();
}

bool shouldHandleAsGlobal()
{
    const auto &hook = hooksInstance().shouldHandleAsGlobal;
    return hook ? hook() : AppHelpers::shouldHandleAsGlobal();
}

bool accessibilityWarningActive()
{
    const auto &hook = hooksInstance().accessibilityWarningActive;
    return hook ? hook() : false;
}

bool isAccessibilityEnabled()
{
    const auto &hook = hooksInstance().isAccessibilityEnabled;
    if (hook)
        return hook();
    // Probed once per process and cached, so without an installed hook a permission change after
    // the first call is not seen.
    static const bool canObserve = AccessibilityProbe::create()->canObserveInput();
    return canObserve;
}

} // namespace InputServices
