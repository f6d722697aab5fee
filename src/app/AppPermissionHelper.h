#pragma once

#include <functional>

// The microphone's authorization as the usability checks see it. On Linux there is no per-application
// grant: the answer follows what the sound server offers.
enum class MicrophoneAuthorization {
    notDetermined, // the sound server has not answered yet
    restricted,    // no sound server answers
    denied,        // the sound server has no input source
    authorized
};

// Checks of the permissions Ordella depends on. On Linux: accessibility = an X11 display with XTEST
// and XInput 2.2; microphone = the sound server answers and has an input source; screen and system
// audio = a monitor source exists. The macOS prompts, privacy-database resets and settings panes
// have no meaning here and only log.
class AppPermissionHelper {
public:
    // Where the answers come from (installed at start-up; tests install doubles).
    struct Probes {
        std::function<bool()> canPostEvents;   // XTEST
        std::function<bool()> canObserveInput; // XInput 2.2
        std::function<MicrophoneAuthorization()> microphoneAuthorization;
        std::function<bool()> hasMonitorSource;
    };

    // What the checks call back into.
    struct Hooks {
        std::function<void(bool userTriggered)> registerEventTap; // EventTapManager.registerEventTap()
        std::function<void()> checkUsability;                     // UsabilityManager.checkUsability()
        std::function<void()> ensurePreferencesBridge;            // LegacyPreferencesBridge.shared
        std::function<bool()> setDidRequestMicPermissions;        // false: no application delegate
    };

    static void installProbes(Probes probes);
    static void installHooks(Hooks hooks);

    static bool isAccesibiltyEnabled(bool prompt);
    static bool isAccessibilityCurrentlyGranted();
    static void pollForAccessibilityGrant(double timeoutSeconds, double intervalSeconds);
    static bool isPollingForAccessibilityGrant();

    static bool micPermissions();
    static void requestMicPermissions(bool granted);
    static void updateMicSettingsInUI();
    static void verifyUsability();

    // The handler is kept but never called: X11 has no accessibility-permission notification.
    static void observeAccessibilityApiNotification(std::function<void()> handler);

    // Screen and system audio recording: whether a monitor source exists.
    static bool screenCapturePermissions();
    static void openScreenCapturePrivacySettings();

    // No privacy database on Linux; logs and returns nothing.
    static void privacyWipeMicrophone();
};
