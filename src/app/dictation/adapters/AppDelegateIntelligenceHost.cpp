/*
 * Serves the AI item executor's requests to the application. Most calls look up the app delegate
 * afresh and do nothing when there is none. Sound, active-action state and clipboard go to their
 * shared objects. switchToPreviousApp posts the app-switch keystroke, then waits for a window of
 * another process to become active. It is driven by the window system's activeWindowChanged signal
 * and a timeout, and calls done once either way.
 */
#include "app/dictation/adapters/AppDelegateIntelligenceHost.h"

#include "app/AppDelegate.h"
#include "app/AppState.h"
#include "app/services/AppIntelligenceResults.h"

#include "audio/SoundHelper.h"
#include "core/LogManager.h"
#include "core/alerts/ErrorAlerts.h"
#include "core/system/Keystrokes.h"
#include "core/system/SystemServices.h"
#include "platform/WindowSystem.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>

#include <memory>

AppDelegateIntelligenceHost::AppDelegateIntelligenceHost(QObject *parent) : QObject(parent) {}

void AppDelegateIntelligenceHost::showOverlay(OverlayType type, bool preserveAppFocus, bool showWhenIdle)
{
    if (AppDelegate *delegate = AppDelegate::unwrappedAppDelegate())
        delegate->services().overlays->showOverlay(type, preserveAppFocus, showWhenIdle);
}

void AppDelegateIntelligenceHost::performPastingOnMainThread(const QUuid &runId, const QString &text,
                                                             std::function<void(bool)> completion)
{
    if (AppDelegate *delegate = AppDelegate::unwrappedAppDelegate())
        delegate->performPastingOnMainThread(text, std::move(completion), runId);
}

bool AppDelegateIntelligenceHost::openIntelligenceResultsWindow(const QString &text)
{
    // Returns false when setResultsWindow was never given a window or was given null, so the
    // caller must deal with the text.
    if (!m_results)
        return false;
    m_results->openIntelligenceResultsWindow(text);
    return true;
}

void AppDelegateIntelligenceHost::setupMenuWithMainMenu(const std::optional<QUuid> &runId)
{
    if (AppDelegate *delegate = AppDelegate::unwrappedAppDelegate())
        delegate->returnToIdleAfter(runId);
}

std::optional<IntelligenceActionCompletionType>
AppDelegateIntelligenceHost::currentlyActiveIntelligenceActionCompletionType() const
{
    return AppState::shared().currentlyActiveIntelligenceActionCompletionType();
}

void AppDelegateIntelligenceHost::switchToPreviousApp(std::function<void()> done)
{
    const std::shared_ptr<WindowSystem> windows = AppHelpers::windowSystem();
    // The keystroke is posted before the window system is checked, so it goes out even when the
    // wait below is skipped.
    AppHelpers::postCommandTabKeystroke();
    // The previous application is in front once the active window belongs to another process.
    const auto otherAppActive = [windows] {
        const std::optional<qint64> pid = windows->activeWindowPid();
        return windows->activeWindow().has_value() && pid && *pid != QCoreApplication::applicationPid();
    };
    // If there is no window system, or it is unavailable, or another process already owns the
    // active window, done is queued on a zero-delay timer, so the caller still gets it only after
    // this call returns.
    if (!windows || !windows->isAvailable() || otherAppActive()) {
        QTimer::singleShot(0, this, std::move(done));
        return;
    }
    // Wait for the window manager to say so, with an upper bound.
    auto finished = std::make_shared<bool>(false);
    auto connection = std::make_shared<QMetaObject::Connection>();
    // The shared flag lets done run only once. Whichever of the signal or the timeout comes first
    // runs it and disconnects the signal, and the later one returns early.
    const auto finish = [finished, connection, done = std::move(done)] {
        if (*finished)
            return;
        *finished = true;
        QObject::disconnect(*connection);
        done();
    };
    *connection = connect(windows.get(), &WindowSystem::activeWindowChanged, this, [otherAppActive, finish] {
        if (otherAppActive())
            finish();
    });
    // After kSwitchBackTimeout, which is 2000 ms, done runs even if the switch was never observed.
    QTimer::singleShot(kSwitchBackTimeout, this, finish);
}

bool AppDelegateIntelligenceHost::soundEnabled() const
{
    return SoundHelper::shared().soundEnabled();
}

void AppDelegateIntelligenceHost::playSound(const QString &name)
{
    SoundHelper::shared().playSound(name);
}

void AppDelegateIntelligenceHost::showError(const AlertError &error)
{
    // Shown without a status code, even if repeated, and without a never-show-again option.
    AppHelpers::showErrorDialog(error, std::nullopt, true, false);
}

void AppDelegateIntelligenceHost::copyToClipboard(const QString &text)
{
    QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
}
