#pragma once

#include "ui/ai/IntelligenceResultsActions.h"

#include <memory>

class IntelligenceHost;
class IntelligenceItemExecutor;
class IntelligenceResultsController;
class IntelligenceViewModel;

// The AI results window as the application runs it: its items go to the AI item executor, showing and
// closing return to idle through the executor's host, the pencil opens the AI pane, and the result of a
// right click comes back into the editor of the content it was started from instead of being pasted anywhere.
class AppIntelligenceResults : public IntelligenceResultsActions {
public:
    AppIntelligenceResults(IntelligenceItemExecutor &executor, IntelligenceViewModel &catalogue,
                           IntelligenceHost &host);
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
    IntelligenceHost &m_host;
    std::unique_ptr<IntelligenceResultsController> m_controller;
};
