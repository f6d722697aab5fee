/*
 * Maps a key press in the AI results window to one command. Return, Tab and Escape count only
 * without modifiers, apart from Control+Return, while the page and arrow keys count with any
 * modifiers.
 */
#include "ui/ai/IntelligenceResultsKeys.h"

#include <QKeyEvent>

ResultsKeyCommand resultsKeyCommand(const QKeyEvent &event)
{
    // The keypad flag says where a key sits, not a modifier the user holds.
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~(Qt::KeypadModifier | Qt::GroupSwitchModifier);
    // Keypad Enter arrives with the keypad flag, which the mask removes, so it counts as plain
    // just like Return.
    const bool plain = modifiers == Qt::NoModifier;
    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (plain)
            return ResultsKeyCommand::runSelectedAndClose;
        // Any other combination, such as Shift+Return, gives none.
        return modifiers == Qt::ControlModifier ? ResultsKeyCommand::pasteAsIs : ResultsKeyCommand::none;
    case Qt::Key_Tab:
        return plain ? ResultsKeyCommand::tab : ResultsKeyCommand::none;
    case Qt::Key_Escape:
        return plain ? ResultsKeyCommand::close : ResultsKeyCommand::none;
    case Qt::Key_PageUp:
    case Qt::Key_Left:
        return ResultsKeyCommand::previousItem;
    case Qt::Key_PageDown:
    case Qt::Key_Right:
        return ResultsKeyCommand::nextItem;
    case Qt::Key_Down:
        return ResultsKeyCommand::nextRow;
    case Qt::Key_Up:
        return ResultsKeyCommand::previousRow;
    default:
        return ResultsKeyCommand::none;
    }
}
