/*
 * Gives the audio subsystem's shell hooks one process-wide instance, made on first use, and a
 * shared way to log a missing delegate.
 */
#include "audio/AudioHooks.h"

#include "core/LogManager.h"

AudioHooks &AudioHooks::shared()
{
    static AudioHooks hooks;
    return hooks;
}

void AudioHooks::logMissingAppDelegate()
{
    LogManager::shared().log(LogLevel::error,
                             QStringLiteral("unwrappedAppDelegate() - AppDelegate.shared is nil. Make sure it's "
                                            "assigned in applicationDidFinishLaunching."));
}
