/*
 * Adapts the results window's actions to the AI item executor and the executor's host, and owns
 * the window's controller, which receives this object as its action sink. Most actions forward
 * unchanged. Opening the window also asks the platform window system to activate it.
 * runItemInEditor starts a run whose result, after substitutions, replaces the editor text of the
 * view shown when the run began, then resets the host's menu for that run.
 */
#include "app/services/AppIntelligenceResults.h"

#include "ai/IntelligenceHost.h"
#include "ai/IntelligenceItemExecutor.h"
#include "app/AppDelegate.h"
#include "ui/ai/IntelligenceResultsController.h"
#include "ui/ai/IntelligenceResultsView.h"

#include "core/AppConstants.h"
#include "core/LogManager.h"
#include "core/UserDefaults.h"
#include "core/system/SystemServices.h"
#include "platform/WindowSystem.h"
#include "transcription/delivery/SubstitutionEngine.h"

#include <QPointer>
#include <QTimer>
#include <QUuid>
#include <QWidget>

namespace {

QString windowTitle()
{
    // Before the delegate exists, the title is the app name with its version, a space, and the
    // localized AI actions dialog name.
    if (AppDelegate *delegate = AppDelegate::shared())
        return delegate->intelligenceResultsControllerWindowTitle();
    return AppConstants::appNameWithVersion() + u' ' + AppConstants::localizedAIActionsDialog();
}

} // namespace

AppIntelligenceResults::AppIntelligenceResults(IntelligenceItemExecutor &executor, IntelligenceViewModel &catalogue,
                                               IntelligenceHost &host)
    : m_executor(executor), m_host(host), m_controller(std::make_unique<IntelligenceResultsController>(
                                              catalogue, *this, UserDefaults::standard(), windowTitle()))
{
}

AppIntelligenceResults::~AppIntelligenceResults() = default;

void AppIntelligenceResults::openIntelligenceResultsWindow(const QString &text)
{
    m_controller->openIntelligenceResultsWindow(text);
    // Ask the window manager on the user's behalf: focus-stealing prevention may refuse a plain request
    // while another application is in front.
    QWidget *window = m_controller->window();
    // Skipped when there is no window or no available window system; the controller has already
    // opened the window either way.
    if (const auto windowSystem = AppHelpers::windowSystem(); window && windowSystem && windowSystem->isAvailable())
        windowSystem->activateWindow(WindowSystem::WindowId(window->winId()));
}

void AppIntelligenceResults::executeActionForItemWithText(
    const QString &itemId, const QString &text, bool switchToPreviousApp, bool expectingCompletion,
    std::optional<IntelligenceActionCompletionType> completionType)
{
    m_executor.executeActionForItemWithText(itemId, text, switchToPreviousApp, expectingCompletion, completionType);
}

void AppIntelligenceResults::pasteToPreviousWindowThenClose(const QString &text, bool switchToPreviousApp)
{
    m_executor.pasteToPreviousWindowThenClose(text, switchToPreviousApp);
}

void AppIntelligenceResults::runItemInEditor(const QString &itemId, const QString &text)
{
    // The content shown now; new content (or a closed window) does not take this result.
    QPointer<IntelligenceResultsView> view = m_controller->view();
    // A fresh id for each run, captured so the menu is reset for exactly this run.
    const QUuid runId = QUuid::createUuid();
    AIRun run{runId, [this, view, runId](const QString &result) {
                  // The QPointer is null once the view captured at the start has been destroyed.
                  if (view) {
                      AppDelegate *delegate = AppDelegate::shared();
                      // Substitutions use the delegate's view context when there is one, otherwise
                      // the overload without a context.
                      view->replaceEditorText(delegate && delegate->viewContext()
                                                  ? applySubstitutions(*delegate->viewContext(), result)
                                                  : applySubstitutions(result));
                  } else {
                      LogManager::shared().log(LogLevel::warning,
                                               QStringLiteral("runItemInEditor() - the AI results window has closed "
                                                              "or shows other text, result dropped"));
                  }
                  // Runs whether the result was shown or dropped.
                  m_host.setupMenuWithMainMenu(runId);
              }};
    // Starts the run without switching to the previous app, with expectingCompletion false and no
    // completion type.
    m_executor.executeActionForItemWithText(run, itemId, text, false, false, std::nullopt);
}

void AppIntelligenceResults::closeIntelligenceResultsWindow()
{
    m_controller->closeIntelligenceResultsWindow();
}

void AppIntelligenceResults::showAIPresetsTab()
{
    // Deferred to the next event-loop turn with the delegate as context, so it is dropped if the
    // delegate goes away first. Without an unwrapped delegate nothing happens.
    if (AppDelegate *delegate = AppDelegate::unwrappedAppDelegate())
        QTimer::singleShot(0, delegate, [delegate] { delegate->showMainWindow(ContentViewTab::ai); });
}

void AppIntelligenceResults::setupMenuWithMainMenu()
{
    // No run id: this reset is not tied to any particular run.
    m_host.setupMenuWithMainMenu(std::nullopt);
}
