#pragma once

#include "core/alerts/AlertError.h"
#include "transcription/UploadEnvironment.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class AudioPlaybackManager;
class AudioUploadManager;
class HistoryManager;
class MaintenanceManager;
class ManagedObjectContext;
class UserDefaults;

// What the History tab uses of the rest of the application. Every member left empty is the
// application's own service (see resolved()); tests set their own.
struct HistoryEnvironment {
    ManagedObjectContext *context = nullptr;     // the store's main-thread context
    AudioPlaybackManager *playback = nullptr;    // AudioPlaybackManager::shared()
    MaintenanceManager *maintenance = nullptr;   // MaintenanceManager::shared()
    HistoryManager *history = nullptr;           // HistoryManager::shared()
    UserDefaults *defaults = nullptr;            // UserDefaults::standard()
    AudioUploadManager *uploadManager = nullptr; // none: the view makes its own with `upload`
    UploadEnvironment upload;
    std::function<bool()> internetAvailable; // none: online
    // AppHelpers::showErrorDialog without the never-show-again choice.
    std::function<void(const AlertError &error, std::optional<qint64> statusCode, bool showEvenIfRepeated)> showError;
    // AppHelpers::openAndSelectFile: true when the file manager was asked to show it.
    std::function<bool(const QUrl &fileURL)> revealFile;
    // ClipboardHelper::setString with the caller tag.
    std::function<void(const QString &text, const QString &caller)> copyText;
    // SoundHelper::playEventSound (plays only when "soundEnabled" is on).
    std::function<void(const QString &soundName)> playEventSound;

    // This environment with every empty member filled with the application's service.
    HistoryEnvironment resolved() const;
};
