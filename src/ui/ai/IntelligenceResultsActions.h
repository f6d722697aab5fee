#pragma once

#include "core/IntelligenceActionCompletionType.h"

#include <QString>

#include <optional>

// What the AI results window asks of the application: the AI item executor, closing itself and the
// way to the AI pane. The application implements it; tests record the calls.
class IntelligenceResultsActions {
public:
    virtual ~IntelligenceResultsActions() = default;

    virtual void executeActionForItemWithText(const QString &itemId, const QString &text, bool switchToPreviousApp,
                                              bool expectingCompletion,
                                              std::optional<IntelligenceActionCompletionType> completionType) = 0;
    virtual void pasteToPreviousWindowThenClose(const QString &text, bool switchToPreviousApp) = 0;
    // Runs the item on the text; the result comes back into the window's editor, never into another
    // application.
    virtual void runItemInEditor(const QString &itemId, const QString &text) = 0;
    virtual void closeIntelligenceResultsWindow() = 0;
    virtual void showAIPresetsTab() = 0;
    // The return to idle (removes the AI-processing overlay).
    virtual void setupMenuWithMainMenu() = 0;
};
