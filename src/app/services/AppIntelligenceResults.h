#pragma once

#include "ui/ai/IntelligenceResultsActions.h"

#include <memory>

class IntelligenceItemExecutor;
class IntelligenceResultsController;
class IntelligenceViewModel;

// The AI results window as the application runs it: its items go to the AI item executor, closing
// returns to idle, the pencil opens the AI pane, and the result of a right click comes back into the
// window's editor instead of being pasted anywhere.
class AppIntelligenceResults : public IntelligenceResultsActions {
public:
    AppIntelligenceResults(IntelligenceItemExecutor &executor, IntelligenceViewModel &catalogue);
    ~AppIntelligenceResults() override;

    void openIntelligenceResultsWindow(const QString &text);
    IntelligenceResultsController &controller() { return *m_controller; }

    // A delivery of the executor: true when it is the result of a right click, which then replaced the
    // editor's text (after the user's substitutions), or was dropped because the window has gone.
    bool takeEditorResult(const QString &text);

    // IntelligenceResultsActions
    void executeActionForItemWithText(const QString &itemId, const QString &text, bool switchToPreviousApp,
                                      bool expectingCompletion,
                                      std::optional<IntelligenceActionCompletionType> completionType) override;
    void pasteToPreviousWindowThenClose(const QString &text, bool switchToPreviousApp) override;
    void runItemInEditor(const QString &itemId, const QString &text) override;
    void closeIntelligenceResultsWindow() override;
    void showAIPresetsTab() override;
    void setupMenuWithMainMenu() override;

private:
    IntelligenceItemExecutor &m_executor;
    std::unique_ptr<IntelligenceResultsController> m_controller;
    int m_pendingEditorResults = 0;
};
