/*
 * Fills each empty member of a copy of the environment with the application's shared service or a
 * default hook, leaving every member the caller set as it is. The receiver itself is not changed.
 * `uploadManager` and `upload` are copied without filling, so an empty `uploadManager` stays empty
 * here.
 */
#include "ui/history/HistoryEnvironment.h"

#include "audio/AudioPlaybackManager.h"
#include "audio/SoundHelper.h"
#include "core/UserDefaults.h"
#include "core/alerts/ErrorAlerts.h"
#include "core/store/HistoryManager.h"
#include "core/store/MaintenanceManager.h"
#include "core/store/PersistenceController.h"
#include "core/system/FileActions.h"
#include "core/system/SystemServices.h"
#include "platform/ClipboardAccess.h"
#include "transcription/delivery/ClipboardHelper.h"

#include <memory>

HistoryEnvironment HistoryEnvironment::resolved() const
{
    // Works on a copy, so the method can be const and called again on the same environment.
    HistoryEnvironment env = *this;
    if (!env.context)
        env.context = &PersistenceController::shared().viewContext();
    if (!env.playback)
        env.playback = &AudioPlaybackManager::shared();
    if (!env.maintenance)
        env.maintenance = &MaintenanceManager::shared();
    if (!env.history)
        env.history = &HistoryManager::shared();
    if (!env.defaults)
        env.defaults = &UserDefaults::standard();
    // Without a hook the tab treats the network as always reachable.
    if (!env.internetAvailable)
        env.internetAvailable = [] { return true; };
    if (!env.showError)
        env.showError = [](const AlertError &error, std::optional<qint64> statusCode, bool showEvenIfRepeated) {
            AppHelpers::showErrorDialog(error, statusCode, showEvenIfRepeated, false);
        };
    if (!env.revealFile)
        env.revealFile = [](const QUrl &url) { return AppHelpers::openAndSelectFile(std::nullopt, url); };
    // The helper is held by the lambda through a shared pointer, so a single ClipboardHelper lives
    // as long as any copy of `copyText` does.
    if (!env.copyText) {
        auto helper = std::make_shared<ClipboardHelper>(ClipboardAccess::create(), AppHelpers::keyChordPoster());
        env.copyText = [helper](const QString &text, const QString &caller) { helper->setString(text, caller); };
    }
    if (!env.playEventSound)
        env.playEventSound = [](const QString &name) { SoundHelper::shared().playEventSound(name); };
    return env;
}
