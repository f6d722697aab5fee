#pragma once

#include "app/dictation/ports/DictationSettings.h"
#include "app/dictation/ports/DictationShortcut.h"
#include "app/dictation/ports/MainWindowOpener.h"

#include "core/ShortcutAction.h"

#include <QObject>

#include <functional>
#include <optional>

class CopyTextAndAskAI;
class DictationController;
class TranscribeLast;

// What each of the twelve shortcut actions does when its key goes down or up: hold and tap
// recordings through the recording callback, the show actions, continuous voice to text,
// copy-text and transcribe-last.
class ShortcutActionHandlers : public QObject {
    Q_OBJECT

public:
    ShortcutActionHandlers(DictationController &controller, CopyTextAndAskAI &copyText, TranscribeLast &transcribeLast,
                           DictationSettings &settings, MainWindowOpener &windows, QObject *parent = nullptr);

    // The shortcut layer's entry: the row's action, hold flag and AI item.
    void keyDown(const DictationShortcut &shortcut);
    void keyUp(const DictationShortcut &shortcut);

    void keyDown(ShortcutAction action, bool hold, const std::optional<QString> &itemId,
                 const DictationShortcut &shortcut);
    void keyUp(ShortcutAction action, bool hold, const std::optional<QString> &itemId,
               const DictationShortcut &shortcut);

    // Where the recording actions start and stop a recording. The application routes them through the
    // shortcut layer's stored recording callback; unset, they go to the controller itself.
    using RecordingCallback = std::function<void(bool start, ShortcutAction action,
                                                 const std::optional<QString> &itemId, const DictationShortcut &)>;
    void setRecordingCallback(RecordingCallback callback) { m_recordingCallback = std::move(callback); }

    // The main-window tab a show action opens ("AI", "History", "Substitutions", "Files"), else none.
    static std::optional<QString> tabForAction(ShortcutAction action);

private:
    void handleRecording(bool hold, ShortcutAction action, const std::optional<QString> &itemId,
                         const DictationShortcut &shortcut);
    void handleRecordingKeyUp(bool hold, const std::optional<QString> &itemId, const DictationShortcut &shortcut,
                              ShortcutAction action);
    void recordingShortcut(bool start, ShortcutAction action, const std::optional<QString> &itemId,
                           const DictationShortcut &shortcut);

    DictationController &m_controller;
    CopyTextAndAskAI &m_copyText;
    TranscribeLast &m_transcribeLast;
    DictationSettings &m_settings;
    MainWindowOpener &m_windows;
    RecordingCallback m_recordingCallback;
};
