/*
 * Translates the hot-key subsystem's ShortcutActionHandler calls into keyDown and keyUp calls on
 * ShortcutActionHandlers. Each call passes a DictationShortcut built by snapshot(). That is the
 * row's own snapshot when dictationShortcut gives one, and a blank one otherwise. The action is
 * filled in only if missing, and hold is always set to the call's value.
 */
#include "app/dictation/adapters/FlowShortcutActionHandler.h"

#include "app/AppState.h"
#include "app/dictation/ShortcutActionHandlers.h"
#include "app/dictation/adapters/UserShortcutSnapshot.h"

namespace {
DictationShortcut snapshot(const std::shared_ptr<UserShortcut> &row, ShortcutAction action, bool hold)
{
    DictationShortcut shortcut = dictationShortcut(row).value_or(DictationShortcut{});
    // A snapshot that already names an action keeps it. For example, when dictationShortcut gives
    // nothing, the blank snapshot gets the passed action's raw value.
    if (!shortcut.shortcutActionRawValue)
        shortcut.shortcutActionRawValue = rawValue(action);
    shortcut.hold = hold;
    return shortcut;
}
} // namespace

FlowShortcutActionHandler::FlowShortcutActionHandler(ShortcutActionHandlers &handlers, AppState &state)
    : m_handlers(handlers), m_state(state)
{
}

void FlowShortcutActionHandler::handleRecording(bool hold, ShortcutAction action, const std::optional<QString> &itemId,
                                                const std::shared_ptr<UserShortcut> &row)
{
    m_handlers.keyDown(action, hold, itemId, snapshot(row, action, hold));
}

void FlowShortcutActionHandler::handleRecordingKeyUp(bool hold, ShortcutAction action,
                                                     const std::optional<QString> &itemId,
                                                     const std::shared_ptr<UserShortcut> &row)
{
    m_handlers.keyUp(action, hold, itemId, snapshot(row, action, hold));
}

void FlowShortcutActionHandler::copyTextAndAskAI(const std::optional<QString> &itemId,
                                                 const std::shared_ptr<UserShortcut> &row)
{
    // Always sent as a press with hold true, whatever the key's own mode.
    m_handlers.keyDown(ShortcutAction::copyTextAndAskAI, true, itemId,
                       snapshot(row, ShortcutAction::copyTextAndAskAI, true));
}

void FlowShortcutActionHandler::showMainWindowTab(ContentViewTab tab)
{
    // Only ai, history and substitutions are matched; any other tab maps to showFileToText.
    const ShortcutAction action = tab == ContentViewTab::ai              ? ShortcutAction::showIntelligence
                                  : tab == ContentViewTab::history       ? ShortcutAction::showHistory
                                  : tab == ContentViewTab::substitutions ? ShortcutAction::showSubstitutions
                                                                         : ShortcutAction::showFileToText;
    // Tab requests go out as hold presses with no item and a null row.
    m_handlers.keyDown(action, true, std::nullopt, snapshot(nullptr, action, true));
}

void FlowShortcutActionHandler::transcribeLast()
{
    // The shortcut layer has just made the firing row the active one; its language applies.
    const auto row = m_state.currentlyActiveUserShortcut();
    m_handlers.keyDown(ShortcutAction::transcribeLast, true, std::nullopt,
                       snapshot(row, ShortcutAction::transcribeLast, true));
}

void FlowShortcutActionHandler::keyDownContinuousVoiceToText()
{
    m_handlers.keyDown(ShortcutAction::continuousVoiceToText, true, std::nullopt,
                       snapshot(nullptr, ShortcutAction::continuousVoiceToText, true));
}
