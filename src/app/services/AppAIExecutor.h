#pragma once

#include "ai/IntelligenceManager.h"

#include "ai/AIExecutor.h"

#include <memory>

class AppDelegateIntelligenceHost;
class AppIntelligenceResults;
class AppStorageStore;
class QWidget;
class IntelligenceItemExecutor;
class IntelligenceViewModel;

// The AI actions as the dictation flow's AIExecutor slot. The completion client exists from the start
// (the account's user-information refresh hands it the server and model lists); the catalogue and
// the executor are built on first use, once the store and the application delegate exist.
class AppAIExecutor : public AIExecutor {
public:
    AppAIExecutor(IntelligenceManager::TokenProvider tokenProvider,
                  IntelligenceManager::UserInfoRefresh refreshUserInfo);
    ~AppAIExecutor() override;

    IntelligenceManager &intelligenceManager() { return *m_manager; }
    IntelligenceViewModel &intelligenceViewModel();
    // The AI pane of the main window (its preset editors).
    QWidget *createIntelligenceView();
    // The pane's upkeep of the presets and settings, without building the pane.
    void prepareIntelligenceView();

    std::optional<AICompletionPromptId> promptIdForItemWithId(const QString &itemId) override;
    AIRunStart executeActionForItemWithText(const AIRun &run, const QString &itemId, const QString &text,
                                            bool switchToPreviousApp, bool expectingCompletion,
                                            std::optional<IntelligenceActionCompletionType> completionType) override;
    void openIntelligenceResultsWindow(const QString &text) override;
    void cancel(const QUuid &runId) override;
    void cancelServerRuns() override;

private:
    IntelligenceItemExecutor &executor();

    std::unique_ptr<IntelligenceManager> m_manager;
    std::unique_ptr<AppDelegateIntelligenceHost> m_host;
    std::unique_ptr<IntelligenceViewModel> m_catalogue;
    std::unique_ptr<IntelligenceItemExecutor> m_executor;
    std::unique_ptr<AppIntelligenceResults> m_results;
    std::unique_ptr<AppStorageStore> m_appStorage;
};
