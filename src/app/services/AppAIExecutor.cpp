/*
 * Owns the AI completion client and the executor's host from construction, and builds the
 * catalogue, executor, results window and app storage lazily on first request. Every lazy path
 * uses the application delegate's view context when both the delegate and its context exist,
 * otherwise the persistence controller's. executor() creates the executor and the results window
 * together and registers the results window with the host, so any call that runs an item or opens
 * results builds all three. cancel and cancelServerRuns do nothing until the executor exists.
 */
#include "app/services/AppAIExecutor.h"

#include "ai/IntelligenceItemExecutor.h"
#include "ai/IntelligenceViewModel.h"
#include "app/AppDelegate.h"
#include "app/AppState.h"
#include "app/dictation/adapters/AppDelegateIntelligenceHost.h"
#include "app/services/AppIntelligenceResults.h"
#include "ui/ai/IntelligencePaneUpkeep.h"
#include "ui/ai/IntelligenceView.h"

#include "core/AppStorageStore.h"
#include "core/UserDefaults.h"
#include "core/store/PersistenceController.h"

AppAIExecutor::AppAIExecutor(IntelligenceManager::TokenProvider tokenProvider,
                             IntelligenceManager::UserInfoRefresh refreshUserInfo)
    : m_manager(std::make_unique<IntelligenceManager>(std::move(tokenProvider), std::move(refreshUserInfo))),
      m_host(std::make_unique<AppDelegateIntelligenceHost>())
{
    // The lambda asks the application state each time it is called, so the client sees
    // connectivity as it is at that moment.
    m_manager->setNetworkAvailable([] { return AppState::shared().internetAvailable(); });
}

AppAIExecutor::~AppAIExecutor() = default;

IntelligenceViewModel &AppAIExecutor::intelligenceViewModel()
{
    // Built on first access, so it picks up the delegate's context once the delegate exists; later
    // calls reuse it even if the context has changed since.
    if (!m_catalogue) {
        AppDelegate *delegate = AppDelegate::shared();
        ManagedObjectContext *context = delegate ? delegate->viewContext() : nullptr;
        m_catalogue = std::make_unique<IntelligenceViewModel>(
            context ? *context : PersistenceController::shared().viewContext(), UserDefaults::standard());
    }
    return *m_catalogue;
}

QWidget *AppAIExecutor::createIntelligenceView()
{
    // Created once and shared by every pane built afterwards.
    if (!m_appStorage)
        m_appStorage = std::make_unique<AppStorageStore>(UserDefaults::standard());
    AppDelegate *delegate = AppDelegate::shared();
    ManagedObjectContext *context = delegate ? delegate->viewContext() : nullptr;
    // The caller takes ownership of the returned widget.
    return new IntelligenceView(
        IntelligencePaneContext{context ? *context : PersistenceController::shared().viewContext(), *m_manager,
                                *m_appStorage, intelligenceViewModel()});
}

void AppAIExecutor::prepareIntelligenceView()
{
    // Runs on every call, whether or not any models are known yet.
    IntelligencePaneUpkeep::pruneTranslationLanguages(UserDefaults::standard());
    // The lambda reads the model list when it runs, so a deferred run sees the list that has just
    // arrived. The single-shot connection below fires it at most once, and it uses the manager as
    // context, so it is dropped with the manager.
    auto addBlankPreset = [manager = m_manager.get()] {
        AppDelegate *delegate = AppDelegate::shared();
        ManagedObjectContext *context = delegate ? delegate->viewContext() : nullptr;
        IntelligencePaneUpkeep::addNewPresetIfNeeded(context ? *context : PersistenceController::shared().viewContext(),
                                                     manager->aiModelItems());
    };
    // The blank preset takes the first model: before the first list of models arrives (a first launch,
    // not logged in yet) it waits for it, or for the pane.
    if (!m_manager->aiModelItems().isEmpty())
        addBlankPreset();
    else
        QObject::connect(m_manager.get(), &IntelligenceManager::aiModelItemsChanged, m_manager.get(), addBlankPreset,
                         Qt::SingleShotConnection);
}

IntelligenceItemExecutor &AppAIExecutor::executor()
{
    if (!m_executor) {
        // The host is handed over as a raw pointer; this object owns both the host and the
        // executor.
        m_executor = std::make_unique<IntelligenceItemExecutor>(intelligenceViewModel(), *m_manager, m_host.get());
        // The results window needs the executor, so it is made second and then registered with the
        // host.
        m_results = std::make_unique<AppIntelligenceResults>(*m_executor, intelligenceViewModel(), *m_host);
        m_host->setResultsWindow(m_results.get());
    }
    return *m_executor;
}

std::optional<AICompletionPromptId> AppAIExecutor::promptIdForItemWithId(const QString &itemId)
{
    return executor().promptIdForItemWithId(itemId);
}

AIRunStart AppAIExecutor::executeActionForItemWithText(const AIRun &run, const QString &itemId, const QString &text,
                                                       bool switchToPreviousApp, bool expectingCompletion,
                                                       std::optional<IntelligenceActionCompletionType> completionType)
{
    return executor().executeActionForItemWithText(run, itemId, text, switchToPreviousApp, expectingCompletion,
                                                   completionType);
}

void AppAIExecutor::openIntelligenceResultsWindow(const QString &text)
{
    executor().openIntelligenceResultsWindow(text);
}

void AppAIExecutor::cancel(const QUuid &runId)
{
    // Does not build the executor just to cancel a run.
    if (m_executor)
        m_executor->cancel(runId);
}

void AppAIExecutor::cancelServerRuns()
{
    if (m_executor)
        m_executor->cancelServerRuns();
}
