/*
 * Answers what the shortcut editor, the floating button and dispatch ask of a stored shortcut row:
 * the text of its binding, the title of its AI item, and closures that fire its action.
 * keyDownAction() and keyUpAction() resolve the stored action name once through actionClosure().
 * runAction() reads the row's hold flag and item id only when the closure runs, then calls the
 * ShortcutActionHandler installed in InputHooks. titleForAIItem() looks translation codes up in
 * AppConstants::languages() and asks the installed title hook for everything else. For rows with
 * any other category it queues a repair that holds only a weak pointer to the row.
 */
#include "input/UserShortcutQueries.h"

#include "core/AppConstants.h"
#include "core/LogManager.h"
#include "core/store/CdSaveContext.h"
#include "core/store/UserShortcut.h"
#include "input/InputHooks.h"
#include "input/KeyDisplayText.h"
#include "input/ShortcutActionHandler.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

namespace {

// Produces lines such as "UserShortcut.keyDownAction - " followed by the action's raw value.
void logFired(const char *which, ShortcutAction action)
{
    LogManager::shared().log(LogLevel::debug, QStringLiteral("UserShortcut.") + QLatin1String(which) +
                                                  QStringLiteral(" - ") + rawValue(action));
}

} // namespace

const QSet<QString> &UserShortcutQueries::holdCapableActionRawValues()
{
    // Built on the first call and shared by every later caller; runAction() decides key-up
    // handling with isRecordingAction(), not with this set.
    static const QSet<QString> values{QStringLiteral("recordAndTranscribe"), QStringLiteral("recordAndProcessWithAI"),
                                      QStringLiteral("recordAndTranscribeToCaps"),
                                      QStringLiteral("recordAndTranscribeToFlat")};
    return values;
}

QString UserShortcutQueries::capitalized(const QString &text)
{
    QString result = text;
    // Any whitespace starts a new word, but punctuation does not: "hELLO wORLD" gives "Hello
    // World", while "right-ALT" gives "Right-alt".
    bool atWordStart = true;
    for (qsizetype i = 0; i < result.size(); ++i) {
        const QChar c = result.at(i);
        if (c.isSpace()) {
            atWordStart = true;
            continue;
        }
        result[i] = atWordStart ? c.toUpper() : c.toLower();
        atWordStart = false;
    }
    return result;
}

QString UserShortcutQueries::displayTitle(const UserShortcut &row)
{
    const auto direction = row.singleModifierDirection();
    // The side prefix is added only for a present, non-empty direction, so "right" becomes "Right
    // " and a missing or empty one adds nothing.
    const QString prefix = direction && !direction->isEmpty() ? capitalized(*direction) + QLatin1Char(' ') : QString();
    // A mouse button of zero or more wins over any stored key text; button 2 gives the capitalised
    // mouse word, a space and "2", after any prefix.
    if (row.mouseEventMouseButton() >= 0)
        return prefix + capitalized(AppConstants::localizedMouse()) + QLatin1Char(' ') +
               QString::number(row.mouseEventMouseButton());
    if (const auto text = row.shortcutString(); text && !text->isEmpty())
        return prefix + KeyDisplayText::fromStored(*text);
    // Neither a mouse button nor key text: the empty title, with no prefix.
    return QString();
}

std::optional<QString> UserShortcutQueries::titleForAIItem(const std::shared_ptr<UserShortcut> &row)
{
    const auto category = row->intelligenceActionCategoryRawValue();
    const auto itemId = row->intelligenceActionItemIdString();
    // For translation rows the item id is a language code; a missing id or a code not in the list
    // gives no title.
    if (category == QStringLiteral("translation")) {
        if (!itemId)
            return std::nullopt;
        for (const auto &language : AppConstants::languages()) {
            if (language.code == *itemId)
                return language.displayName();
        }
        return std::nullopt;
    }
    // Any other category, a missing one included, is answered as an action below, and the stored
    // category is rewritten afterwards.
    if (category != QStringLiteral("action")) {
        // Rows of older builds: repaired later, answered now as actions.
        const std::weak_ptr<UserShortcut> weakRow = row;
        // Queued on the application object, so the write and save happen after the current call
        // has returned; if the row has been released by then, the weak pointer yields null and
        // nothing is written.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [weakRow] {
                const auto repaired = weakRow.lock();
                if (!repaired)
                    return;
                repaired->setIntelligenceActionCategoryRawValue(QStringLiteral("action"));
                AppHelpers::cdSaveContext(repaired->managedObjectContext(),
                                          QStringLiteral("getTitleForShortcut() - deferred"));
            },
            Qt::QueuedConnection);
    }
    // An action row without an item id gives the empty title, which differs from the null that an
    // unset hook gives.
    if (!itemId)
        return QString();
    const auto &hook = InputServices::inputHooks().titleForAIItem;
    if (!hook)
        return std::nullopt;
    return hook(*itemId);
}

void UserShortcutQueries::runAction(ShortcutAction action, bool isKeyDown, const std::shared_ptr<UserShortcut> &row)
{
    // Logged before the handler check, so a firing shows in the log even when no handler is
    // installed.
    logFired(isKeyDown ? "keyDownAction" : "keyUpAction", action);
    const auto handler = InputServices::inputHooks().actionHandler;
    if (!handler)
        return;
    // Read at call time, so edits made to the row after the closure was built still take effect.
    const bool hold = row->hold();
    const auto itemId = row->intelligenceActionItemIdString();
    if (!isKeyDown) {
        // Only the recording actions have a key-up handler.
        if (isRecordingAction(action))
            handler->handleRecordingKeyUp(hold, action, itemId, row);
        return;
    }
    // Every key-down path reaches exactly one handler call; only a matching case calls anything.
    switch (action) {
    // The plain recording actions pass no item id, so a stored AI item on such a row is ignored;
    // only recordAndProcessWithAI hands it on.
    case ShortcutAction::recordAndTranscribe:
    case ShortcutAction::voiceToDialog:
    case ShortcutAction::recordAndTranscribeToFlat:
    case ShortcutAction::recordAndTranscribeToCaps:
        handler->handleRecording(hold, action, std::nullopt, row);
        break;
    case ShortcutAction::recordAndProcessWithAI:
        handler->handleRecording(hold, action, itemId, row);
        break;
    case ShortcutAction::copyTextAndAskAI:
        handler->copyTextAndAskAI(itemId, row);
        break;
    case ShortcutAction::showIntelligence:
        handler->showMainWindowTab(ContentViewTab::ai);
        break;
    case ShortcutAction::transcribeLast:
        handler->transcribeLast();
        break;
    case ShortcutAction::showHistory:
        handler->showMainWindowTab(ContentViewTab::history);
        break;
    case ShortcutAction::showSubstitutions:
        handler->showMainWindowTab(ContentViewTab::substitutions);
        break;
    case ShortcutAction::showFileToText:
        handler->showMainWindowTab(ContentViewTab::files);
        break;
    case ShortcutAction::continuousVoiceToText:
        handler->keyDownContinuousVoiceToText();
        break;
    }
}

namespace {
std::function<void()> actionClosure(const std::shared_ptr<UserShortcut> &row, bool isKeyDown)
{
    const auto raw = row->shortcutActionRawValue();
    const auto action = raw ? fromRawValue<ShortcutAction>(*raw) : std::nullopt;
    if (!action) {
        const QString text = raw.value_or(QStringLiteral("??"));
        const QString message =
            isKeyDown ? QStringLiteral("UserShortcut.keyDownAction: no ShortcutAction for shortcutActionRawValue: ")
                      : QStringLiteral("UserShortcut.keyUpAction: no ShortcutAction for shortcutActionRawValue: ");
        return [message, text] { LogManager::shared().log(LogLevel::warning, message + text); };
    }
    const ShortcutAction a = *action;
    // The closure holds the row's shared pointer, so the row stays alive for as long as the
    // closure does.
    return [row, a, isKeyDown] { UserShortcutQueries::runAction(a, isKeyDown, row); };
}
} // namespace

std::function<void()> UserShortcutQueries::keyDownAction(const std::shared_ptr<UserShortcut> &row)
{
    return actionClosure(row, true);
}

std::function<void()> UserShortcutQueries::keyUpAction(const std::shared_ptr<UserShortcut> &row)
{
    return actionClosure(row, false);
}
