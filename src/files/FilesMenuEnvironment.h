#pragma once

#include "core/HistoryManagerLogLevel.h"
#include "core/alerts/AlertError.h"

#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

class ScreenCaptureKitManager;

// What the Files window takes from the rest of the application. Every member may stay empty and
// then uses the application's shared service (or, for the pure notifications, does nothing).
struct FilesMenuEnvironment {
    // None: online.
    std::function<bool()> internetAvailable;
    // A recording or file run got a new request id (the application's last initiated request).
    std::function<void(const QUuid &requestId)> requestInitiated;
    // None: HistoryManager::shared().
    std::function<void(HistoryManagerLogLevel level, const QString &message, const QString &filePath,
                       const QUuid &requestId)>
        history;
    // None: AppHelpers::showErrorDialog.
    std::function<void(const AlertError &error, std::optional<qint64> statusCode)> showError;
    // A refusal, failure or confirmation sound; none: SoundHelper::shared().playEventSound (which
    // follows "soundEnabled").
    std::function<void(const QString &soundName)> playEventSound;
    // Whether the computer's audio can be recorded (a monitor source exists); none: the sound server.
    std::function<bool()> systemAudioAvailable;
    // None: ScreenCaptureKitManager::shared().
    ScreenCaptureKitManager *capture = nullptr;
};
