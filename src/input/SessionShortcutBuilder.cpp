/*
 * Builds rows for one session without touching the stored ones. It either makes a fresh
 * record-and-transcribe row aimed at the actions dialog, or copies the active row and retargets it
 * at a given item. The copy is created from the active row's entity and filled attribute by
 * attribute. It is then normalised so that its action, category, item id, completion type and hold
 * flag agree. Both activate methods log and return null when no row is active.
 */
#include "input/SessionShortcutBuilder.h"

#include "core/AppConstants.h"
#include "core/LogManager.h"
#include "core/ShortcutAction.h"
#include "core/store/UserShortcut.h"
#include "core/system/TextHelpers.h"
#include "input/InputHooks.h"
#include "input/UserShortcutQueries.h"

namespace {

// Renders a value for the logs as Optional("text"), or nil when absent.
QString debugForm(const std::optional<QString> &value)
{
    return value ? QStringLiteral("Optional(\"") + *value + QStringLiteral("\")") : QStringLiteral("nil");
}

// The item id of the actions dialog: the hex MD5 of a fixed name, the same on every call.
QString showActionsDialogItemId()
{
    return md5Hex(QStringLiteral("showActionsDialog"));
}

} // namespace

// A new row each call, pasting its result with hold off.
std::shared_ptr<UserShortcut> SessionShortcutBuilder::makeRecordAndTranscribeShortcut()
{
    auto shortcut = std::make_shared<UserShortcut>();
    shortcut->setShortcutActionRawValue(QStringLiteral("recordAndTranscribe"));
    shortcut->setIntelligenceActionCategoryRawValue(QStringLiteral("action"));
    shortcut->setIntelligenceActionItemIdString(showActionsDialogItemId());
    shortcut->setIntelligenceActionCompletionType(QStringLiteral("paste"));
    shortcut->setHold(false);
    return shortcut;
}

// Copies by index up to the smaller attribute count, so any extra attributes of the larger entity
// keep their values.
void SessionShortcutBuilder::copyAttributes(const UserShortcut &from, UserShortcut &to)
{
    // Both are UserShortcuts; every attribute of the entity is stored.
    const int count = std::min(from.entity().attributeCount(), to.entity().attributeCount());
    for (int i = 0; i < count; ++i)
        to.setValue(i, from.value(i));
}

// Example: itemId equal to a language code on a recordAndTranscribe copy gives action
// recordAndProcessWithAI, category "translation" and that code as the item. An AI item id gets
// category "action" instead. Any other id keeps the action and points at the actions dialog.
void SessionShortcutBuilder::normalizeSessionCopy(UserShortcut &copy, const QString &itemId)
{
    const auto raw = copy.shortcutActionRawValue().value_or(QString());
    const bool isAIAction =
        raw == rawValue(ShortcutAction::recordAndProcessWithAI) || raw == rawValue(ShortcutAction::copyTextAndAskAI);

    bool isLanguage = false;
    for (const auto &language : AppConstants::languagesSorted()) {
        if (language.code == itemId) {
            isLanguage = true;
            break;
        }
    }
    const auto &aiItemIds = InputServices::inputHooks().aiItemIds;
    // Without an aiItemIds hook, no id counts as an AI item.
    const bool isAIItem = aiItemIds && aiItemIds().contains(itemId);

    if (!isLanguage && !isAIItem) {
        copy.setIntelligenceActionCategoryRawValue(QStringLiteral("action"));
        copy.setIntelligenceActionItemIdString(showActionsDialogItemId());
    } else {
        if (!isAIAction)
            copy.setShortcutActionRawValue(rawValue(ShortcutAction::recordAndProcessWithAI));
        copy.setIntelligenceActionCategoryRawValue(isAIItem ? QStringLiteral("action") : QStringLiteral("translation"));
        copy.setIntelligenceActionItemIdString(itemId);
    }
    // A completion type copied from the active row is kept; only a missing one becomes "paste".
    if (!copy.intelligenceActionCompletionType())
        copy.setIntelligenceActionCompletionType(QStringLiteral("paste"));
    // Checked after the action may have changed above, so hold is cleared whenever the final
    // action is not hold-capable.
    if (!UserShortcutQueries::holdCapableActionRawValues().contains(copy.shortcutActionRawValue().value_or(QString())))
        copy.setHold(false);
}

std::shared_ptr<UserShortcut> SessionShortcutBuilder::activateRecordAndTranscribeShortcut(
    const std::shared_ptr<UserShortcut> &currentlyActiveUserShortcut)
{
    if (!currentlyActiveUserShortcut) {
        LogManager::shared().log(LogLevel::error,
                                 QStringLiteral("AppState.activateRecordAndTranscribeShortcut() - "
                                                "self.currentlyActiveUserShortcut == nil, unable to proceed"));
        return nullptr;
    }
    auto shortcut = makeRecordAndTranscribeShortcut();
    LogManager::shared().log(
        LogLevel::info,
        QStringLiteral("AppState.activateRecordAndTranscribeShortcut() - shortcut.shortcutActionRawValue: ") +
            debugForm(shortcut->shortcutActionRawValue()));
    return shortcut;
}

std::shared_ptr<UserShortcut>
SessionShortcutBuilder::activateSessionShortcut(const std::shared_ptr<UserShortcut> &currentlyActiveUserShortcut,
                                                const QString &itemId)
{
    if (!currentlyActiveUserShortcut) {
        LogManager::shared().log(LogLevel::error,
                                 QStringLiteral("AppState.activateSessionShortcut() - "
                                                "self.currentlyActiveUserShortcut == nil, unable to proceed"));
        return nullptr;
    }
    // Copy first, then normalise, so the normalised fields override the copied ones. Only the copy
    // is written; the active row stays as it was.
    auto copy = std::static_pointer_cast<UserShortcut>(currentlyActiveUserShortcut->entity().makeObject());
    copyAttributes(*currentlyActiveUserShortcut, *copy);
    normalizeSessionCopy(*copy, itemId);
    LogManager::shared().log(
        LogLevel::info, QStringLiteral("AppState.activateSessionShortcut() - sessionCopy.shortcutActionRawValue: ") +
                            debugForm(copy->shortcutActionRawValue()));
    return copy;
}
