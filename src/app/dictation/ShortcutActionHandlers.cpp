/*
 * Turns a shortcut's key down and key up into work for the controller, the two text actions or the
 * main window. Shortcut rows go through the first keyDown or keyUp pair, which resolves the action
 * and forwards it. Recording actions share one start and stop path that reaches the controller or
 * the stored recording callback. Copy-text and transcribe-last are posted to the next event-loop
 * turn rather than run inside the key handler.
 */
#include "app/dictation/ShortcutActionHandlers.h"

#include "app/dictation/CopyTextAndAskAI.h"
#include "app/dictation/DictationController.h"
#include "app/dictation/TranscribeLast.h"

#include "core/LogManager.h"

#include <QPointer>
#include <QTimer>

ShortcutActionHandlers::ShortcutActionHandlers(DictationController &controller, CopyTextAndAskAI &copyText,
                                               TranscribeLast &transcribeLast, DictationSettings &settings,
                                               MainWindowOpener &windows, QObject *parent)
    : QObject(parent), m_controller(controller), m_copyText(copyText), m_transcribeLast(transcribeLast),
      m_settings(settings), m_windows(windows)
{
}

// Only the four show actions map to a tab; keyDown dereferences the result for exactly those four.
std::optional<QString> ShortcutActionHandlers::tabForAction(ShortcutAction action)
{
    switch (action) {
    case ShortcutAction::showIntelligence:
        return QStringLiteral("AI");
    case ShortcutAction::showHistory:
        return QStringLiteral("History");
    case ShortcutAction::showSubstitutions:
        return QStringLiteral("Substitutions");
    case ShortcutAction::showFileToText:
        return QStringLiteral("Files");
    default:
        return std::nullopt;
    }
}

void ShortcutActionHandlers::keyDown(const DictationShortcut &shortcut)
{
    // No action comes back when the row's raw value names no known action; the log then shows
    // "nil" if the row has no raw value at all.
    const std::optional<ShortcutAction> action = shortcut.action();
    if (!action) {
        LogManager::shared().log(
            LogLevel::warning,
            QStringLiteral("UserShortcut.keyDownAction: no ShortcutAction for shortcutActionRawValue: ") +
                shortcut.shortcutActionRawValue.value_or(QStringLiteral("nil")));
        return;
    }
    keyDown(*action, shortcut.hold, shortcut.intelligenceActionItemIdString, shortcut);
}

void ShortcutActionHandlers::keyUp(const DictationShortcut &shortcut)
{
    const std::optional<ShortcutAction> action = shortcut.action();
    if (!action) {
        LogManager::shared().log(
            LogLevel::warning,
            QStringLiteral("UserShortcut.keyUpAction: no ShortcutAction for shortcutActionRawValue: ") +
                shortcut.shortcutActionRawValue.value_or(QStringLiteral("nil")));
        return;
    }
    keyUp(*action, shortcut.hold, shortcut.intelligenceActionItemIdString, shortcut);
}

void ShortcutActionHandlers::keyDown(ShortcutAction action, bool hold, const std::optional<QString> &itemId,
                                     const DictationShortcut &shortcut)
{
    // The two plain recording kinds and the flat and caps variants drop the AI item id; only
    // recordAndProcessWithAI passes it on.
    switch (action) {
    case ShortcutAction::recordAndTranscribe:
    case ShortcutAction::voiceToDialog:
    case ShortcutAction::recordAndTranscribeToFlat:
    case ShortcutAction::recordAndTranscribeToCaps:
        handleRecording(hold, action, std::nullopt, shortcut);
        return;
    case ShortcutAction::recordAndProcessWithAI:
        handleRecording(hold, action, itemId, shortcut);
        return;
    case ShortcutAction::copyTextAndAskAI: {
        // The lambda copies itemId and shortcut, so they outlive this call. Tying the timer to
        // m_copyText drops it if that object is destroyed first, and the QPointer is checked as
        // well.
        QPointer<CopyTextAndAskAI> copyText(&m_copyText);
        QTimer::singleShot(0, &m_copyText, [copyText, itemId, shortcut] {
            if (copyText)
                copyText->copyTextAndAskAI(itemId, shortcut);
        });
        return;
    }
    case ShortcutAction::transcribeLast: {
        QPointer<TranscribeLast> transcribeLast(&m_transcribeLast);
        QTimer::singleShot(0, &m_transcribeLast, [transcribeLast, shortcut] {
            if (transcribeLast)
                transcribeLast->transcribeLast(shortcut);
        });
        return;
    }
    case ShortcutAction::continuousVoiceToText:
        // Continuous voice to text is driven by key down alone; keyUp ignores it.
        m_controller.keyDownContinuousVoiceToText();
        return;
    case ShortcutAction::showIntelligence:
    case ShortcutAction::showHistory:
    case ShortcutAction::showSubstitutions:
    case ShortcutAction::showFileToText:
        // tabForAction returns a tab for each of these four, so the optional always holds a value
        // here.
        m_windows.showMainWindow(*tabForAction(action));
        return;
    }
}

void ShortcutActionHandlers::keyUp(ShortcutAction action, bool hold, const std::optional<QString> &itemId,
                                   const DictationShortcut &shortcut)
{
    // Only actions that isRecordingAction accepts react to a release; every other action finished
    // its work on key down.
    if (isRecordingAction(action))
        handleRecordingKeyUp(hold, itemId, shortcut, action);
}

void ShortcutActionHandlers::handleRecording(bool hold, ShortcutAction action, const std::optional<QString> &itemId,
                                             const DictationShortcut &shortcut)
{
    // With hold, key down always starts, and the matching key up stops. The duration timer is
    // armed only when the controller accepts a new recording.
    if (hold) {
        // A hold recording is bounded like a tap one: a lost key release (or a Dock item, which has
        // none) must not record forever.
        if (m_controller.acceptsNewRecording())
            m_controller.startRecordingDurationTimer(m_settings.tapAndRecordTimeoutMinutes());
        recordingShortcut(true, action, itemId, shortcut);
        return;
    }
    // For a tap, the first press starts the recording and its timer. A second press, while a
    // recording is running so no new one is accepted, stops it. For example, tap once to start,
    // then tap again to stop.
    if (m_controller.acceptsNewRecording()) {
        m_controller.startRecordingDurationTimer(m_settings.tapAndRecordTimeoutMinutes());
        recordingShortcut(true, action, itemId, shortcut);
        return;
    }
    // Only the AI action stops the duration timer here before the stop request; the other actions
    // send the stop alone.
    if (action == ShortcutAction::recordAndProcessWithAI)
        m_controller.stopRecordingDurationTimer(QStringLiteral("recordAndProcessWithAI"), QStringLiteral("} else {"));
    recordingShortcut(false, action, itemId, shortcut);
}

void ShortcutActionHandlers::handleRecordingKeyUp(bool hold, const std::optional<QString> &itemId,
                                                  const DictationShortcut &shortcut, ShortcutAction action)
{
    // A tap recording ignores the release; the next key down stops it.
    if (hold)
        recordingShortcut(false, action, itemId, shortcut);
}

void ShortcutActionHandlers::recordingShortcut(bool start, ShortcutAction action, const std::optional<QString> &itemId,
                                               const DictationShortcut &shortcut)
{
    // A set callback replaces the controller entirely; it receives the same four arguments.
    if (m_recordingCallback)
        m_recordingCallback(start, action, itemId, shortcut);
    else
        m_controller.onRecordingShortcut(start, action, itemId, shortcut);
}
