#pragma once

#include "ui/ai/IntelligenceResultsActions.h"

#include <memory>

class IntelligenceItemExecutor;
class IntelligenceResultsController;
class IntelligenceViewModel;

// The AI results window as the application runs it: its items go to the AI item executor, closing
// returns to idle, the pencil opens the AI pane, and the result of a right click comes back into the
// editor of the content it was started from instead of being pasted anywhere.
class AppIntelligenceResults : public IntelligenceResultsActions {
public:
    AppIntelligenceResults(IntelligenceItemExecutor &executor, IntelligenceViewModel &catalogue);
    ~AppIntelligenceResults() override;

    void openIntelligenceResultsWindow(const QString &text);
    IntelligenceResultsController &controller() { return *m_controller; }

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
};
