/*
 * Declares the adapter that forwards shortcut actions to the dictation flow's
 * ShortcutActionHandlers. It reads AppState only to find the active user shortcut for
 * transcribeLast.
 */
#pragma once

#include "input/ShortcutActionHandler.h"

class AppState;
class ShortcutActionHandlers;

// The hot-key subsystem's view of the shortcut actions, answered by the dictation flow.
class FlowShortcutActionHandler : public ShortcutActionHandler {
public:
    FlowShortcutActionHandler(ShortcutActionHandlers &handlers, AppState &state);

    void handleRecording(bool hold, ShortcutAction action, const std::optional<QString> &itemId,
                         const std::shared_ptr<UserShortcut> &row) override;
    void handleRecordingKeyUp(bool hold, ShortcutAction action, const std::optional<QString> &itemId,
                              const std::shared_ptr<UserShortcut> &row) override;
    void copyTextAndAskAI(const std::optional<QString> &itemId, const std::shared_ptr<UserShortcut> &row) override;
    void showMainWindowTab(ContentViewTab tab) override;
    void transcribeLast() override;
    void keyDownContinuousVoiceToText() override;

private:
    // Both references are non-owning; the handlers and the AppState must outlive this adapter.
    ShortcutActionHandlers &m_handlers;
    AppState &m_state;
};
