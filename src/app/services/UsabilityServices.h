#pragma once

#include <QString>

class ContentView;

// What the shell uses of the usability warnings (support subsystem). The base class warns of nothing.
class UsabilityServices {
public:
    virtual ~UsabilityServices() = default;

    enum class Warning { microphone, accessibility, screenCapture };

    // UsabilityManager.shared.checkUsability().
    virtual void checkUsability() {}
    // Whether the warning is in UsabilityManager.shared.activeWarnings.
    virtual bool isWarningActive(Warning warning) const
    {
        (void)warning;
        return false;
    }
    // LegacyPreferencesBridge.shared.
    virtual void ensurePreferencesBridge() {}
    // UsabilityWarning.requestMicrophoneAccess(); the answer goes to AppPermissionHelper.
    virtual void requestMicrophoneAccess() {}
    // Puts the status and usability banners over the panes and installs the problem-report pane.
    virtual void attachToContentView(ContentView &content) { (void)content; }
};
