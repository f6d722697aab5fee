#pragma once

#include "core/ShortcutAction.h"
#include "core/system/ContentViewTab.h"

#include <QString>

#include <memory>
#include <optional>

class UserShortcut;

// What the actions of user shortcuts do: the dictation flow's handlers, which the application
// installs at start-up (InputHooks). Shortcut dispatch calls exactly one of these per key-down or
// key-up; see UserShortcutQueries.
class ShortcutActionHandler {
public:
    virtual ~ShortcutActionHandler() = default;

    // The recording actions: start (or, in tap mode, toggle) and, in hold mode, stop a recording.
    virtual void handleRecording(bool hold, ShortcutAction action, const std::optional<QString> &itemId,
                                 const std::shared_ptr<UserShortcut> &row) = 0;
    virtual void handleRecordingKeyUp(bool hold, ShortcutAction action, const std::optional<QString> &itemId,
                                      const std::shared_ptr<UserShortcut> &row) = 0;
    // Runs the row's AI item on the text selected in the frontmost application.
    virtual void copyTextAndAskAI(const std::optional<QString> &itemId, const std::shared_ptr<UserShortcut> &row) = 0;
    virtual void showMainWindowTab(ContentViewTab tab) = 0;
    virtual void transcribeLast() = 0;
    // Starts or stops continuous voice to text.
    virtual void keyDownContinuousVoiceToText() = 0;
};
