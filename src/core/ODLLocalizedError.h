#pragma once

#include <QString>

// The fixed set of failures reported to the user, each with its own localized message.
enum class ODLLocalizedError {
    unknownError,
    networkError,
    balancerError,
    tokenUnavailableError,
    nothingToTranscribeError,
    noVoiceDetectedWillRelaunchError,
    noMicrophonesFoundError,
    invalidUrlError,
    uploadFailedError,
    transcriptionFailedError,
    userCancelledRecordingError,
    microphoneMutedError,
    microphoneLowVolumeError,
};

// The message users read (also what the log and toasts show).
QString errorDescription(ODLLocalizedError error);
