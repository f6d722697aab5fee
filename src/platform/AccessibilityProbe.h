#pragma once

#include <memory>

// Whether this session lets us drive other applications: on X11 that takes the XTEST extension
// (synthetic key events) and XInput 2.2 (seeing keys and buttons session-wide). There is no
// per-application grant to ask for.
class AccessibilityProbe {
public:
    virtual ~AccessibilityProbe() = default;

    virtual bool canPostEvents() const = 0;   // XTEST
    virtual bool canObserveInput() const = 0; // XInput 2.2

    // X11 when a display answers; otherwise a probe that answers false.
    static std::unique_ptr<AccessibilityProbe> create();
};
