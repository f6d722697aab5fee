/*
 * Turns a chosen AI item and a text into a run whose result is pasted, written into a
 * results-window editor, or shown in the results window. Each run is an entry of m_runs under its
 * id, created by beginRun. The item decides whether the text is transformed locally, sent to a
 * server through IntelligenceManager, or passed on as it is. Each deferred step first checks that
 * its run is still present, so cancel, which erases the entry and aborts the tracked tasks,
 * silences those steps. deliver chooses between the results window and pasteRun.
 */
#include "ai/IntelligenceItemExecutor.h"

#include "ai/AIItemIds.h"
#include "ai/CompletionTask.h"
#include "ai/HardCodedItem.h"
#include "ai/IntelligenceHost.h"
#include "ai/IntelligenceManager.h"
#include "ai/IntelligenceViewModel.h"

#include "core/AppConstants.h"
#include "core/LogManager.h"
#include "core/store/IntelligencePreset.h"

#include <QTimer>

namespace {

void log(LogLevel level, const QString &message)
{
    LogManager::shared().log(level, message);
}

void logInfo(const QString &message)
{
    log(LogLevel::info, message);
}

QString typeText(std::optional<IntelligenceActionCompletionType> type)
{
    return type ? rawValue(*type) : QStringLiteral("nil");
}

QString optionalTitle(const std::optional<QString> &title)
{
    return title ? QStringLiteral("Optional(\"%1\")").arg(*title) : QStringLiteral("nil");
}

// A preset in the log: its id, never its prompt.
QString presetDescription(const IntelligencePreset &preset)
{
    const std::optional<QUuid> uuid = preset.uuid();
    return uuid ? AIItemIds::presetId(*uuid) : QStringLiteral("nil");
}

QString languageDescription(const LocalizedLanguage &language)
{
    return QStringLiteral("LocalizedLanguage(code: \"%1\", fallbackName: \"%2\", localized: \"%3\", endonym: \"%4\")")
        .arg(language.code, language.fallbackName, language.localized, language.endonym);
}

// The delay in milliseconds between opening the results window and ending its run.
constexpr int kResultsWindowIdleDelayMs = 100;

} // namespace

IntelligenceItemExecutor::IntelligenceItemExecutor(IntelligenceViewModel &catalogue, IntelligenceManager &manager,
                                                   IntelligenceHost *host, QObject *parent)
    : QObject(parent), m_catalogue(catalogue), m_manager(manager), m_host(host)
{
}

IntelligenceItemExecutor::~IntelligenceItemExecutor()
{
    // Cancelling every run here aborts their server requests; the callbacks also guard with
    // QPointer, so a reply that arrives after destruction does nothing.
    cancelAll();
}

IntelligenceHost *IntelligenceItemExecutor::host()
{
    // A missing host is logged on each use, and callers then skip the host step.
    if (!m_host) {
        log(LogLevel::error, QStringLiteral("unwrappedAppDelegate() - AppDelegate.shared is nil. Make sure it's "
                                            "assigned in applicationDidFinishLaunching."));
    }
    return m_host;
}

void IntelligenceItemExecutor::cancel(const QUuid &runId)
{
    const auto it = m_runs.find(runId);
    if (it == m_runs.end())
        return;
    // Taken out first: a task's cancel may call back.
    const std::vector<std::weak_ptr<CompletionTask>> tasks = std::move(it->second.tasks);
    m_runs.erase(it);
    // Only tasks still alive can be cancelled; a task that has finished and been released has
    // expired and is skipped.
    for (const auto &weak : tasks) {
        if (const auto task = weak.lock())
            task->cancel();
    }
}

void IntelligenceItemExecutor::cancelServerRuns()
{
    // Ids are collected first because cancel erases from m_runs, which would break a loop over the
    // map.
    std::vector<QUuid> ids;
    for (const auto &[id, run] : m_runs) {
        // asksServer is set only by showProcessingOverlay, so runs that paste or post-process
        // locally keep running.
        if (run.asksServer)
            ids.push_back(id);
    }
    for (const QUuid &id : ids)
        cancel(id);
}

void IntelligenceItemExecutor::cancelAll()
{
    std::vector<QUuid> ids;
    for (const auto &[id, run] : m_runs)
        ids.push_back(id);
    for (const QUuid &id : ids)
        cancel(id);
}

void IntelligenceItemExecutor::track(const QUuid &runId, const std::shared_ptr<CompletionTask> &task)
{
    const auto it = m_runs.find(runId);
    if (it == m_runs.end())
        return;
    // Expired entries are pruned on each call. A task for a run that is already gone is not
    // tracked; its callback's isLive check drops the result instead.
    std::erase_if(it->second.tasks, [](const std::weak_ptr<CompletionTask> &weak) { return weak.expired(); });
    it->second.tasks.push_back(task);
}

QUuid IntelligenceItemExecutor::beginRun(const AIRun &run, bool switchToPreviousApp)
{
    // A caller that gives no id gets a fresh one; a known id replaces the earlier entry.
    const QUuid id = run.id.isNull() ? QUuid::createUuid() : run.id;
    Run state;
    state.switchToPreviousApp = switchToPreviousApp;
    // The active completion type is captured when the run begins, so changing the shortcut during
    // a server request does not change where the result goes.
    state.activeType = m_host ? m_host->currentlyActiveIntelligenceActionCompletionType() : std::nullopt;
    state.intoEditor = run.intoEditor;
    m_runs.insert_or_assign(id, std::move(state));
    return id;
}

AIRunStart
IntelligenceItemExecutor::executeActionForItemWithText(const QString &itemId, const QString &text,
                                                       bool switchToPreviousApp, bool expectingCompletion,
                                                       std::optional<IntelligenceActionCompletionType> completionType)
{
    return executeActionForItemWithText(AIRun{}, itemId, text, switchToPreviousApp, expectingCompletion,
                                        completionType);
}

AIRunStart
IntelligenceItemExecutor::executeActionForItemWithText(const AIRun &run, const QString &itemId, const QString &text,
                                                       bool switchToPreviousApp, bool expectingCompletion,
                                                       std::optional<IntelligenceActionCompletionType> completionType)
{
    logInfo(QStringLiteral("executeActionForItemWithText() - text: <privatized>"));

    // Items are matched in this order: hard-coded items, built-in prompts, post-processes, tones,
    // languages, then the catalogue's presets. The first match wins.
    if (const auto item = AIItemIds::hardCodedItem(itemId)) {
        switch (*item) {
        case HardCodedItem::editor:
            // No run is begun for the editor item, so there is nothing to cancel. The host is told
            // that the run id is done, using a fresh id when the caller gave none.
            logInfo(QStringLiteral("executeActionForItemWithText() - Item == .editor: skipping"));
            // Nothing will be delivered: do not leave the caller waiting in processing.
            if (IntelligenceHost *h = host())
                h->setupMenuWithMainMenu(run.id.isNull() ? QUuid::createUuid() : run.id);
            return AIRunStart::started;
        case HardCodedItem::useAsIs:
            logInfo(QStringLiteral("executeActionForItemWithText() - Item == .useAsIs: /"));
            pasteRun(beginRun(run, switchToPreviousApp), text);
            return AIRunStart::started;
        case HardCodedItem::showActionsDialog: {
            logInfo(QStringLiteral("executeActionForItemWithText() - Item == .showActionsDialog: /"));
            if (host()) {
                const QUuid runId = beginRun(run, switchToPreviousApp);
                // The window opens on a later turn, so a cancel right after this call still
                // prevents it. The run is erased before opening because nothing else will be
                // delivered for it.
                QTimer::singleShot(0, this, [this, runId, text] {
                    if (!isLive(runId))
                        return;
                    m_runs.erase(runId);
                    openIntelligenceResultsWindow(text);
                    // The run is done once its window shows: its own request returns to idle (the window's
                    // showing alone leaves a request it did not cause as it is).
                    if (IntelligenceHost *h = host())
                        h->setupMenuWithMainMenu(runId);
                });
            }
            return AIRunStart::started;
        }
        }
    }
    const auto prompt = AIItemIds::builtInPrompt(itemId);
    // With expectingCompletion set, server-side items (built-in prompts, tones and languages) are
    // left to the transcription server, while post-processes and presets still run here.
    if (prompt && !expectingCompletion) {
        logInfo(QStringLiteral("executeActionForItemWithText() - Item == .builtIn: ") + emoji(*prompt) +
                title(*prompt));
        processTextWithBuiltInPrompt(beginRun(run, switchToPreviousApp), text, *prompt, completionType);
        return AIRunStart::started;
    }
    if (const auto process = AIItemIds::postProcess(itemId)) {
        logInfo(QStringLiteral("executeActionForItemWithText() - Item == .postProcess: ") + emoji(*process) +
                title(*process));
        processTextWithPostProcess(beginRun(run, switchToPreviousApp), text, *process, completionType);
        return AIRunStart::started;
    }
    const auto tone = AIItemIds::toneOfVoice(itemId);
    if (tone && !expectingCompletion) {
        logInfo(QStringLiteral("executeActionForItemWithText() - Item == .tone: ") + emoji(*tone) + title(*tone));
        processTextWithToneOfVoice(beginRun(run, switchToPreviousApp), text, *tone, completionType);
        return AIRunStart::started;
    }
    const auto language = AIItemIds::language(itemId);
    if (language && !expectingCompletion) {
        logInfo(
            QStringLiteral("executeActionForItemWithText() - Item == .translation (using AppConstants.languages): ") +
            language->localized);
        processTextWithLanguage(beginRun(run, switchToPreviousApp), text, *language, completionType);
        return AIRunStart::started;
    }
    if (const auto preset = m_catalogue.presetForItemId(itemId)) {
        logInfo(QStringLiteral("executeActionForItemWithText() - Item == IntelligencePreset: ") +
                optionalTitle(preset->title()));
        processTextWithPreset(beginRun(run, switchToPreviousApp), text, preset, completionType);
        return AIRunStart::started;
    }
    // For example, a tone item with expectingCompletion set reaches this point and returns
    // awaitingServerCompletion without beginning a run, while an unknown id returns noItem.
    logInfo(QStringLiteral("executeActionForItemWithText() - found no Item for itemId: ") + itemId +
            QStringLiteral(", or skipped because of expectingCompletion (") +
            (expectingCompletion ? QStringLiteral("true") : QStringLiteral("false")) + QLatin1Char(')'));
    // A server-side item skipped here is completed by the transcription server.
    if (expectingCompletion && (prompt || tone || language))
        return AIRunStart::awaitingServerCompletion;
    return AIRunStart::noItem;
}

AICompletionPromptId IntelligenceItemExecutor::promptRecord(const QString &promptId, const QString &promptParam,
                                                            const QString &text) const
{
    // Bundles the prompt with the catalogue's last detected language and the app language, so the
    // server receives both.
    return AICompletionPromptId{promptId, promptParam, text, m_catalogue.lastDetectedLanguageCode(),
                                AppConstants::appLanguageCode()};
}

std::optional<AICompletionPromptId> IntelligenceItemExecutor::promptIdForItemWithId(const QString &itemId)
{
    // Builds the request that a transcription server completes on its own, so the text is left
    // empty. Hard-coded items, post-processes and presets have no prompt id and give nullopt.
    if (AIItemIds::hardCodedItem(itemId))
        return std::nullopt;
    if (const auto prompt = AIItemIds::builtInPrompt(itemId)) {
        logInfo(QStringLiteral("promptIdForItemWithId() - Item == .builtIn: ") + emoji(*prompt) + title(*prompt));
        return promptRecord(promptId(*prompt), QString(), QString());
    }
    if (const auto language = AIItemIds::language(itemId)) {
        logInfo(QStringLiteral("promptIdForItemWithId() - Item == .translation (using AppConstants.languages): ") +
                language->localized);
        return promptRecord(QStringLiteral("translate"), language->code, QString());
    }
    if (const auto process = AIItemIds::postProcess(itemId)) {
        logInfo(QStringLiteral("promptIdForItemWithId() - Item == .postProcess: ") + emoji(*process) + title(*process));
        return std::nullopt;
    }
    if (const auto tone = AIItemIds::toneOfVoice(itemId)) {
        logInfo(QStringLiteral("promptIdForItemWithId() - Item == .tone: ") + emoji(*tone) + title(*tone));
        // The tone parameter is its title, the same value that processTextWithToneOfVoice sends.
        return promptRecord(QStringLiteral("tone"), title(*tone), QString());
    }
    if (const auto preset = m_catalogue.presetForItemId(itemId)) {
        log(LogLevel::warning, QStringLiteral("promptIdForItemWithId() - Item == IntelligencePreset: ") +
                                   optionalTitle(preset->title()) + QStringLiteral(" - WARNING: currently unhandled"));
        return std::nullopt;
    }
    logInfo(QStringLiteral("promptIdForItemWithId() - found no Item for itemId: ") + itemId);
    return std::nullopt;
}

void IntelligenceItemExecutor::processTextWithPostProcess(const QUuid &runId, const QString &text,
                                                          PostProcess postProcess,
                                                          std::optional<IntelligenceActionCompletionType> type)
{
    logInfo(QStringLiteral("processTextWithPostProcess() - text: <privatized> - postProcess: ") +
            caseName(postProcess) + QStringLiteral(" - intelligenceActionCompletionType: ") + typeText(type));
    // Post-processing runs locally, but on a later turn, so its result arrives asynchronously like
    // a server result and a cancel in between drops it.
    QTimer::singleShot(0, this, [this, runId, text, postProcess, type] {
        if (isLive(runId))
            deliver(runId, apply(postProcess, text), type);
    });
}

void IntelligenceItemExecutor::showProcessingOverlay(const QUuid &runId)
{
    // Marking the run as server-bound is what lets cancelServerRuns find it.
    if (const auto it = m_runs.find(runId); it != m_runs.end())
        it->second.asksServer = true;
    if (IntelligenceHost *h = host())
        h->showOverlay(OverlayType::intelligizing, false, true);
}

void IntelligenceItemExecutor::processTextWithPreset(const QUuid &runId, const QString &text,
                                                     const std::shared_ptr<IntelligencePreset> &preset,
                                                     std::optional<IntelligenceActionCompletionType> type)
{
    logInfo(QStringLiteral("processTextWithPreset() - text: <privatized> - preset: ") + presetDescription(*preset) +
            QStringLiteral(" - intelligenceActionCompletionType: ") + typeText(type));
    showProcessingOverlay(runId);
    // self guards against the executor being destroyed before the manager calls back.
    QPointer<IntelligenceItemExecutor> self(this);
    track(runId, m_manager.textCompletionWithPreset(
                     text, *preset, [self, runId, text, type](const IntelligenceManager::Outcome &outcome) {
                         if (!self || !self->isLive(runId))
                             return;
                         if (outcome.completion) {
                             self->deliver(runId, *outcome.completion, type);
                             return;
                         }
                         // A failure pastes the original text directly through pasteRun. So even
                         // with the dialog completion type, the preset's input goes back to the
                         // previous window, unlike a runPromptId failure, which goes through
                         // deliver.
                         const AICompletionError error =
                             outcome.error.value_or(AICompletionError::of(AICompletionError::Kind::noResult));
                         log(LogLevel::error,
                             QStringLiteral(
                                 "processTextWithPreset() - recordAndProcessWithAI completion failed with error: ") +
                                 error.localizedDescription() +
                                 QStringLiteral(" - will paste transcribed text instead: <privatized>"));
                         self->announceFailure(error, outcome.alertShown);
                         self->pasteRun(runId, text);
                     }));
}

void IntelligenceItemExecutor::processTextWithBuiltInPrompt(const QUuid &runId, const QString &text,
                                                            BuiltInPrompt prompt,
                                                            std::optional<IntelligenceActionCompletionType> type)
{
    logInfo(QStringLiteral("processTextWithBuiltInPrompt() - text: <privatized> - prompt: ") + caseName(prompt) +
            QStringLiteral(" - intelligenceActionCompletionType: ") + typeText(type));
    // The built-in prompt id carries no parameter; tone and translation pass theirs through the
    // same runPromptId path.
    runPromptId(runId, text, promptRecord(promptId(prompt), QString(), text), type);
}

void IntelligenceItemExecutor::processTextWithToneOfVoice(const QUuid &runId, const QString &text, ToneOfVoice tone,
                                                          std::optional<IntelligenceActionCompletionType> type)
{
    logInfo(QStringLiteral("processTextWithToneOfVoice() - text: <privatized> - tone: ") + caseName(tone) +
            QStringLiteral(" - intelligenceActionCompletionType: ") + typeText(type));
    runPromptId(runId, text, promptRecord(QStringLiteral("tone"), title(tone), text), type);
}

void IntelligenceItemExecutor::processTextWithLanguage(const QUuid &runId, const QString &text,
                                                       const LocalizedLanguage &language,
                                                       std::optional<IntelligenceActionCompletionType> type)
{
    logInfo(QStringLiteral("processTextWithLanguage() - text: <privatized> - lang: ") + languageDescription(language) +
            QStringLiteral(" - intelligenceActionCompletionType: ") + typeText(type));
    runPromptId(runId, text, promptRecord(QStringLiteral("translate"), language.code, text), type);
}

void IntelligenceItemExecutor::runPromptId(const QUuid &runId, const QString &text, const AICompletionPromptId &request,
                                           std::optional<IntelligenceActionCompletionType> type)
{
    showProcessingOverlay(runId);
    QPointer<IntelligenceItemExecutor> self(this);
    track(runId, m_manager.textCompletionWithPromptId(request, [self, runId, text,
                                                                type](const IntelligenceManager::Outcome &outcome) {
        if (!self || !self->isLive(runId))
            return;
        if (outcome.completion) {
            self->deliver(runId, *outcome.completion, type);
            return;
        }
        // A missing completion without an error still counts as a failure and is reported as
        // noResult; the original text is then delivered.
        self->completionFailed(runId, outcome.error.value_or(AICompletionError::of(AICompletionError::Kind::noResult)),
                               outcome.alertShown, text, std::nullopt);
    }));
}

void IntelligenceItemExecutor::completionFailed(const QUuid &runId, const AICompletionError &error, bool alertShown,
                                                const QString &text,
                                                std::optional<IntelligenceActionCompletionType> type)
{
    log(LogLevel::error,
        QStringLiteral("IntelligenceResultsView() - recordAndProcessWithAI completion failed with error: ") +
            error.localizedDescription() +
            QStringLiteral(
                " - will paste transcribed text instead: <privatized> - intelligenceActionCompletionType: ") +
            typeText(type));
    announceFailure(error, alertShown);
    // type is nullopt from runPromptId, so deliver falls back to the type captured for the run.
    deliver(runId, text, type);
}

void IntelligenceItemExecutor::announceFailure(const AICompletionError &error, bool alertShown)
{
    IntelligenceHost *h = host();
    if (!h)
        return;
    // The sound plays on every failure; only the toast depends on whether the completion task
    // already raised an alert.
    if (h->soundEnabled())
        h->playSound(QStringLiteral("Glass"));
    // The user learns why the input came back instead of a result; once.
    if (!alertShown)
        h->showError(error.alertError());
}

void IntelligenceItemExecutor::deliver(const QUuid &runId, const QString &result,
                                       std::optional<IntelligenceActionCompletionType> type)
{
    const auto it = m_runs.find(runId);
    if (it == m_runs.end())
        return;
    // An explicit type overrides the type captured at beginRun. A run with intoEditor never opens
    // the results window, whatever its type.
    const std::optional<IntelligenceActionCompletionType> effective = type ? type : it->second.activeType;
    if (effective == IntelligenceActionCompletionType::dialog && !it->second.intoEditor) {
        // Deferred one turn and checked again, so a cancel issued right after delivery still wins.
        QTimer::singleShot(0, this, [this, runId, result] {
            if (isLive(runId))
                showResultsWindowWithText(runId, result);
        });
        return;
    }
    pasteRun(runId, result);
}

void IntelligenceItemExecutor::showResultsWindowWithText(const QUuid &runId, const QString &text)
{
    IntelligenceHost *h = host();
    // Without a host the run is ended here, since neither a window nor a paste can follow.
    if (!h) {
        m_runs.erase(runId);
        return;
    }
    openIntelligenceResultsWindow(text);
    // The run stays live for 100 ms after the window opens. Only then is it erased and the host
    // told that this run is done, unless a cancel erased it first.
    QTimer::singleShot(kResultsWindowIdleDelayMs, this, [this, runId] {
        if (!isLive(runId))
            return;
        m_runs.erase(runId);
        if (m_host)
            m_host->setupMenuWithMainMenu(runId);
    });
}

void IntelligenceItemExecutor::openIntelligenceResultsWindow(const QString &text)
{
    IntelligenceHost *h = host();
    if (!h)
        return;
    if (h->openIntelligenceResultsWindow(text))
        return;
    // No results window in this build: the text is not lost, and the user knows where it is.
    log(LogLevel::warning,
        QStringLiteral("openIntelligenceResultsWindow() - no AI results window, the text is on the clipboard"));
    h->copyToClipboard(text);
    const QString message = localized("The AI results window is not available. The text is on the clipboard.");
    h->showError(AlertError{0, message, QStringLiteral("AICompletionError: ") + message});
    // nullopt is the results-window form of the return to idle, since no run asked for this
    // window.
    h->setupMenuWithMainMenu(std::nullopt);
}

void IntelligenceItemExecutor::pasteToPreviousWindowThenClose(const QString &text, bool switchToPreviousApp)
{
    // This starts a fresh run without intoEditor, so the text always takes the paste path.
    pasteRun(beginRun(AIRun{}, switchToPreviousApp), text);
}

void IntelligenceItemExecutor::pasteRun(const QUuid &runId, const QString &text)
{
    const auto it = m_runs.find(runId);
    if (it == m_runs.end())
        return;
    QPointer<IntelligenceItemExecutor> self(this);
    // An editor run receives the text instead of a paste. The callback is moved out and the run
    // erased before the call, so the callback can start a new run without meeting this one.
    if (it->second.intoEditor) {
        QTimer::singleShot(0, this, [this, runId, text] {
            const auto live = m_runs.find(runId);
            if (live == m_runs.end())
                return;
            const std::function<void(const QString &)> intoEditor = std::move(live->second.intoEditor);
            m_runs.erase(live);
            intoEditor(text);
        });
        return;
    }
    const auto pasteNow = [self, runId, text] {
        if (self)
            self->paste(runId, text);
    };
    // Without a host no switch is possible, and the paste is only deferred one turn.
    if (it->second.switchToPreviousApp && m_host) {
        // The paste waits until the previous window is really in front.
        m_host->switchToPreviousApp([self, pasteNow] {
            // The paste is posted again from the switch's completion, so it runs on its own turn
            // after the host's callback returns.
            if (self)
                QTimer::singleShot(0, self, pasteNow);
        });
        return;
    }
    QTimer::singleShot(0, this, pasteNow);
}

void IntelligenceItemExecutor::paste(const QUuid &runId, const QString &text)
{
    if (!isLive(runId))
        return;
    // Erased before the host pastes: from here on, a cancel of this run no longer reaches the
    // executor, and the host receives runId to decide the target.
    m_runs.erase(runId);
    IntelligenceHost *h = host();
    if (!h)
        return;
    // The paste result is only logged; the run has already ended either way.
    h->performPastingOnMainThread(runId, text, [](bool success) {
        log(success ? LogLevel::info : LogLevel::error,
            QStringLiteral("pasteToPreviousWindowThenClose() - success: ") +
                (success ? QStringLiteral("true") : QStringLiteral("false")) +
                QStringLiteral(" with pasting <privatized>"));
    });
}
