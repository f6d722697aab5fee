#pragma once

#include "core/AppActivity.h"

#include <functional>
#include <optional>

// What the audio subsystem needs of the application shell, installed by the shell at start-up (the
// audio code never includes app headers). An unset hook means there is no application delegate.
// Read and set on the GUI thread.
class AudioHooks {
public:
    static AudioHooks &shared();

    // AppDelegate.setupMenuWithMainMenu(): back to idle.
    std::function<void()> returnToIdle;
    // AppDelegate.appStatus.
    std::function<AppActivity()> appStatus;
    // Whether the delegate's current dictation recorder (AppDelegate.recordAudio) is recording.
    std::function<bool()> isDictationRecording;

    bool hasAppDelegate() const { return bool(appStatus) || bool(returnToIdle); }
    // Logs the missing-delegate error the way every caller reports it.
    static void logMissingAppDelegate();
};
