/*
 * Runs a shortcut's AI item on text taken from the application in front. It tries a direct
 * selection read first, then a simulated copy keystroke, then the clipboard's previous text. The
 * clipboard is saved before anything else and restored before the item runs, so the keystroke's
 * copy does not stay behind. Each run gets an id from the controller's beginAIRun, so its result
 * goes through the controller's insertion and a cancel can reach it. A missing item ends that run
 * and shows an error.
 */
#include "app/dictation/CopyTextAndAskAI.h"

#include "app/dictation/DictationController.h"

#include "core/Localization.h"
#include "core/LogManager.h"

#include <QPointer>

namespace {
void log(LogLevel level, const QString &message)
{
    LogManager::shared().log(level, message);
}

// A null snapshot, one without text, and one with empty text all give nothing, so an empty
// clipboard counts the same as no clipboard.
std::optional<QString> textOf(const SelectionClipboard::Snapshot &clipboard)
{
    if (!clipboard || !clipboard->hasText() || clipboard->text().isEmpty())
        return std::nullopt;
    return clipboard->text();
}
} // namespace

CopyTextAndAskAI::CopyTextAndAskAI(DictationController &controller, DictationServices services, QObject *parent)
    : QObject(parent), m_controller(controller), m_services(services)
{
}

void CopyTextAndAskAI::copyTextAndAskAI(const std::optional<QString> &itemId, const DictationShortcut &shortcut)
{
    // The snapshot has to come before the selection is read, because the copy keystroke below
    // overwrites the clipboard.
    const SelectionClipboard::Snapshot saved = m_services.clipboard.saveClipboard();
    log(LogLevel::info, QStringLiteral(".copyTextAndAskAI{} - clipboardText: <privatized>"));

    std::optional<QString> selection = m_services.clipboard.selectedTextFromFrontmostApp();
    if (selection && !selection->isEmpty()) {
        log(LogLevel::info,
            QStringLiteral(
                ".copyTextAndAskAI{} - selectedText : <privatized> ( from getSelectedTextFromFrontmostApp() )"));
        // A direct read needs no keystroke; runOnSelection still restores the saved clipboard.
        runOnSelection(saved, selection, itemId, shortcut);
        return;
    }

    // The copy finishes asynchronously. Through the QPointer, the callback does nothing if this
    // object was destroyed in the meantime.
    QPointer<CopyTextAndAskAI> self(this);
    m_services.clipboard.copyWithKeystroke([self, saved, itemId, shortcut](SelectionClipboard::CopyResult copied) {
        if (!self)
            return;
        // An unchanged clipboard holds the user's own text, not a selection.
        std::optional<QString> text;
        if (copied.clipboardChanged && copied.text && !copied.text->isEmpty())
            text = copied.text;
        log(LogLevel::info,
            text ? QStringLiteral(".copyTextAndAskAI{} - selectedText : <privatized> ( from getStringWithCommandC() )")
                 : QStringLiteral(".copyTextAndAskAI{} - selectedText : NIL"));
        // Nothing selected: the text the user copied last is the one meant.
        if (!text)
            text = textOf(saved);
        // Runs on the copied text, else on the saved clipboard's text, else on nothing: with
        // neither, text stays nullopt.
        self->runOnSelection(saved, text, itemId, shortcut);
    });
}

void CopyTextAndAskAI::runOnSelection(const SelectionClipboard::Snapshot &saved,
                                      const std::optional<QString> &selection, const std::optional<QString> &itemId,
                                      const DictationShortcut &shortcut)
{
    // The restore happens on every path, including the one where itemId is missing.
    m_services.clipboard.restoreClipboard(saved);
    log(LogLevel::info, QStringLiteral("ClipboardHelper.setString() - caller: keyDownAction"));

    // Without an item id, no run is registered and nothing is sent to the AI executor.
    if (!itemId) {
        log(LogLevel::error, QStringLiteral("copyTextAndAskAI{} - intelligenceActionItemIdString is nil, skipping"));
        return;
    }
    // The run's result comes back through the controller's insertion, which drops it after a cancel.
    const QUuid run = m_controller.beginAIRun();
    // A nullopt selection becomes the empty string, so the item still runs with no text.
    const AIRunStart start = m_services.ai.executeActionForItemWithText(
        AIRun{run, {}}, *itemId, selection.value_or(QString()), false, false, shortcut.completionType());
    // No item exists for this id, so nothing will ever deliver a result for the run registered
    // above; the run is handed back with endAIRun before the error is shown.
    if (start == AIRunStart::noItem) {
        log(LogLevel::warning, QStringLiteral("copyTextAndAskAI{} - found no Item for itemId: ") + *itemId);
        m_controller.endAIRun(run);
        m_services.alerts.showErrorDialog(
            DictationError::message(std::nullopt, localized("The AI action of this shortcut no longer exists.")),
            std::nullopt, true, false);
    }
}
