/*
 * Maps each ODLLocalizedError case to the text users read, through localized(), which takes the
 * English source text and a note for translators. Two messages carry a %1 placeholder that is
 * filled with AppConstants::appName() only after translation. A value that matches none of the
 * cases gets the same text as unknownError, so the function never returns an empty string.
 */
#include "core/ODLLocalizedError.h"

#include "core/AppConstants.h"
#include "core/Localization.h"

// The switch names every enumerator and has no default, so a compiler's unhandled-enumerator
// warning can point at a newly added case that has no message here yet.
QString errorDescription(ODLLocalizedError error)
{
    // Each case returns at once, so no case falls through into the next one's message.
    switch (error) {
    case ODLLocalizedError::unknownError:
        return localized("Unknown Error", "An unknown error occured.");
    case ODLLocalizedError::networkError:
        return localized("The Internet connection appears to be offline.",
                         "There appears to be no internet connection.");
    case ODLLocalizedError::balancerError:
        return localized(
            "No balancers available. Try again later.",
            "Means there are no servers available to start the transcription process with, it asks user to "
            "try again later.");
    case ODLLocalizedError::tokenUnavailableError:
        return localized("No JWT token available for current user, probably not logged in.",
                         "Indicates that user has no token and is probably not logged in.");
    case ODLLocalizedError::nothingToTranscribeError:
        return localized("We are unable to hear you, so nothing was transcribed. Please check your microphone settings "
                         "or select another one.",
                         "Informs the user that the app cannot detect audio input from the microphone and suggests "
                         "checking the microphone settings or choosing a different microphone.");
    // The blank lines (\n\n) split this message into three paragraphs inside one translatable
    // string, so translators see and keep the whole layout together.
    case ODLLocalizedError::noVoiceDetectedWillRelaunchError:
        // The name goes in after translation, so translators keep the placeholder.
        return localized("We are unable to hear you!\n\nWe will now relaunch %1 in order to restore microphone access. "
                         "Please allow microphone access when asked.\n\nIf the problem persists, check your microphone "
                         "settings or select another one.",
                         "Tells user that app is unable to hear them, tells them app will restart in order to fix the "
                         "microphone access issue, and suggests them to switch microphones in case the problem is not "
                         "resolved after restart.")
            .arg(AppConstants::appName());
    // As with the relaunch message, arg() runs on the translated text, so each translation must
    // keep %1 for the application name to appear.
    case ODLLocalizedError::noMicrophonesFoundError:
        return localized("Your computer has no microphones that are accessible by %1. Please connect a microphone to "
                         "your computer first, then press the button below to relaunch the application.",
                         "Tells user that computer has no mircrophones.")
            .arg(AppConstants::appName());
    case ODLLocalizedError::invalidUrlError:
        return localized("The URL provided is invalid.",
                         "Indicates that the provided URL is not valid or properly formatted.");
    case ODLLocalizedError::uploadFailedError:
        return localized("Upload failed.", "Indicates that the upload failed.");
    case ODLLocalizedError::transcriptionFailedError:
        return localized("Transcription failed.", "Indicates that the transcription failed.");
    case ODLLocalizedError::userCancelledRecordingError:
        return localized("Cancelled recording.", "Indicates that the user cancelled recording.");
    case ODLLocalizedError::microphoneMutedError:
        return localized("Your microphone is muted. Please unmute your microphone and try again.",
                         "Informs the user that their microphone is muted and suggests unmuting it.");
    case ODLLocalizedError::microphoneLowVolumeError:
        return localized("Your microphone input volume is very low. Please increase your microphone volume or check "
                         "your microphone settings.",
                         "Informs the user that their microphone volume is very low and suggests increasing it or "
                         "checking settings.");
    }
    // Reached only for a value outside the listed enumerators, for example an integer cast to
    // ODLLocalizedError; it repeats the unknownError text rather than returning an empty string.
    return localized("Unknown Error", "An unknown error occured.");
}
