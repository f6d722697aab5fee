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

constexpr int kResultsWindowIdleDelayMs = 100;

} // namespace

IntelligenceItemExecutor::IntelligenceItemExecutor(IntelligenceViewModel &catalogue, IntelligenceManager &manager,
                                                   IntelligenceHost *host, QObject *parent)
    : QObject(parent), m_catalogue(catalogue), m_manager(manager), m_host(host)
{
}

IntelligenceItemExecutor::~IntelligenceItemExecutor()
{
    cancel();
}

IntelligenceHost *IntelligenceItemExecutor::host()
{
    if (!m_host) {
        log(LogLevel::error, QStringLiteral("unwrappedAppDelegate() - AppDelegate.shared is nil. Make sure it's "
                                            "assigned in applicationDidFinishLaunching."));
    }
    return m_host;
}

void IntelligenceItemExecutor::cancel()
{
    ++m_generation;
    for (const auto &weak : m_tasks) {
        if (const auto task = weak.lock())
            task->cancel();
    }
    m_tasks.clear();
}

void IntelligenceItemExecutor::track(const std::shared_ptr<CompletionTask> &task)
{
    std::erase_if(m_tasks, [](const std::weak_ptr<CompletionTask> &weak) { return weak.expired(); });
    m_tasks.push_back(task);
}

AIRunStart
IntelligenceItemExecutor::executeActionForItemWithText(const QString &itemId, const QString &text,
                                                       bool switchToPreviousApp, bool expectingCompletion,
                                                       std::optional<IntelligenceActionCompletionType> completionType)
{
    logInfo(QStringLiteral("executeActionForItemWithText() - text: <privatized>"));

    if (const auto item = AIItemIds::hardCodedItem(itemId)) {
        switch (*item) {
        case HardCodedItem::editor:
            logInfo(QStringLiteral("executeActionForItemWithText() - Item == .editor: skipping"));
            // Nothing will be delivered: do not leave the caller waiting in processing.
            if (IntelligenceHost *h = host())
                h->setupMenuWithMainMenu();
            return AIRunStart::started;
        case HardCodedItem::useAsIs:
            logInfo(QStringLiteral("executeActionForItemWithText() - Item == .useAsIs: /"));
            pasteToPreviousWindowThenClose(text, switchToPreviousApp);
            return AIRunStart::started;
        case HardCodedItem::showActionsDialog: {
            logInfo(QStringLiteral("executeActionForItemWithText() - Item == .showActionsDialog: /"));
            if (host()) {
                const quint64 generation = m_generation;
                QTimer::singleShot(0, this, [this, generation, text] {
                    if (generation == m_generation)
                        openIntelligenceResultsWindow(text);
                });
            }
            return AIRunStart::started;
        }
        }
    }
    const auto prompt = AIItemIds::builtInPrompt(itemId);
    if (prompt && !expectingCompletion) {
        logInfo(QStringLiteral("executeActionForItemWithText() - Item == .builtIn: ") + emoji(*prompt) +
                title(*prompt));
        processTextWithBuiltInPrompt(text, *prompt, switchToPreviousApp, completionType);
        return AIRunStart::started;
    }
    if (const auto process = AIItemIds::postProcess(itemId)) {
        logInfo(QStringLiteral("executeActionForItemWithText() - Item == .postProcess: ") + emoji(*process) +
                title(*process));
        processTextWithPostProcess(text, *process, switchToPreviousApp, completionType);
        return AIRunStart::started;
    }
    const auto tone = AIItemIds::toneOfVoice(itemId);
    if (tone && !expectingCompletion) {
        logInfo(QStringLiteral("executeActionForItemWithText() - Item == .tone: ") + emoji(*tone) + title(*tone));
        processTextWithToneOfVoice(text, *tone, switchToPreviousApp, completionType);
        return AIRunStart::started;
    }
    const auto language = AIItemIds::language(itemId);
    if (language && !expectingCompletion) {
        logInfo(
            QStringLiteral("executeActionForItemWithText() - Item == .translation (using AppConstants.languages): ") +
            language->localized);
        processTextWithLanguage(text, *language, switchToPreviousApp, completionType);
        return AIRunStart::started;
    }
    if (const auto preset = m_catalogue.presetForItemId(itemId)) {
        logInfo(QStringLiteral("executeActionForItemWithText() - Item == IntelligencePreset: ") +
                optionalTitle(preset->title()));
        processTextWithPreset(text, preset, switchToPreviousApp, completionType);
        return AIRunStart::started;
    }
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
    return AICompletionPromptId{promptId, promptParam, text, m_catalogue.lastDetectedLanguageCode(),
                                AppConstants::appLanguageCode()};
}

std::optional<AICompletionPromptId> IntelligenceItemExecutor::promptRecordForItemWithId(const QString &itemId) const
{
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

std::optional<DictationAIRequest> IntelligenceItemExecutor::promptIdForItemWithId(const QString &itemId)
{
    const auto record = promptRecordForItemWithId(itemId);
    if (!record)
        return std::nullopt;
    return DictationAIRequest{record->promptId, record->promptParam, record->text, record->textLang, record->appLang};
}

void IntelligenceItemExecutor::processTextWithPostProcess(const QString &text, PostProcess postProcess,
                                                          bool switchToPreviousApp,
                                                          std::optional<IntelligenceActionCompletionType> type)
{
    logInfo(QStringLiteral("processTextWithPostProcess() - text: <privatized> - postProcess: ") +
            caseName(postProcess) + QStringLiteral(" - intelligenceActionCompletionType: ") + typeText(type));
    const quint64 generation = m_generation;
    QTimer::singleShot(0, this, [this, generation, text, postProcess, switchToPreviousApp, type] {
        if (generation == m_generation)
            deliver(apply(postProcess, text), switchToPreviousApp, type);
    });
}

void IntelligenceItemExecutor::showProcessingOverlay()
{
    if (IntelligenceHost *h = host())
        h->showOverlay(OverlayType::intelligizing, false, true);
}

void IntelligenceItemExecutor::processTextWithPreset(const QString &text,
                                                     const std::shared_ptr<IntelligencePreset> &preset,
                                                     bool switchToPreviousApp,
                                                     std::optional<IntelligenceActionCompletionType> type)
{
    logInfo(QStringLiteral("processTextWithPreset() - text: <privatized> - preset: ") + presetDescription(*preset) +
            QStringLiteral(" - intelligenceActionCompletionType: ") + typeText(type));
    showProcessingOverlay();
    const quint64 generation = m_generation;
    QPointer<IntelligenceItemExecutor> self(this);
    track(m_manager.textCompletionWithPreset(
        text, *preset,
        [self, generation, text, switchToPreviousApp, type](const IntelligenceManager::Outcome &outcome) {
            if (!self || generation != self->m_generation)
                return;
            if (outcome.completion) {
                self->deliver(*outcome.completion, switchToPreviousApp, type);
                return;
            }
            const AICompletionError error =
                outcome.error.value_or(AICompletionError::of(AICompletionError::Kind::noResult));
            log(LogLevel::error,
                QStringLiteral("processTextWithPreset() - recordAndProcessWithAI completion failed with error: ") +
                    error.localizedDescription() +
                    QStringLiteral(" - will paste transcribed text instead: <privatized>"));
            self->announceFailure(error, outcome.alertShown);
            self->pasteToPreviousWindowThenClose(text, switchToPreviousApp);
        }));
}

void IntelligenceItemExecutor::processTextWithBuiltInPrompt(const QString &text, BuiltInPrompt prompt,
                                                            bool switchToPreviousApp,
                                                            std::optional<IntelligenceActionCompletionType> type)
{
    logInfo(QStringLiteral("processTextWithBuiltInPrompt() - text: <privatized> - prompt: ") + caseName(prompt) +
            QStringLiteral(" - intelligenceActionCompletionType: ") + typeText(type));
    runPromptId(text, promptRecord(promptId(prompt), QString(), text), switchToPreviousApp, type);
}

void IntelligenceItemExecutor::processTextWithToneOfVoice(const QString &text, ToneOfVoice tone,
                                                          bool switchToPreviousApp,
                                                          std::optional<IntelligenceActionCompletionType> type)
{
    logInfo(QStringLiteral("processTextWithToneOfVoice() - text: <privatized> - tone: ") + caseName(tone) +
            QStringLiteral(" - intelligenceActionCompletionType: ") + typeText(type));
    runPromptId(text, promptRecord(QStringLiteral("tone"), title(tone), text), switchToPreviousApp, type);
}

void IntelligenceItemExecutor::processTextWithLanguage(const QString &text, const LocalizedLanguage &language,
                                                       bool switchToPreviousApp,
                                                       std::optional<IntelligenceActionCompletionType> type)
{
    logInfo(QStringLiteral("processTextWithLanguage() - text: <privatized> - lang: ") + languageDescription(language) +
            QStringLiteral(" - intelligenceActionCompletionType: ") + typeText(type));
    runPromptId(text, promptRecord(QStringLiteral("translate"), language.code, text), switchToPreviousApp, type);
}

void IntelligenceItemExecutor::runPromptId(const QString &text, const AICompletionPromptId &request,
                                           bool switchToPreviousApp,
                                           std::optional<IntelligenceActionCompletionType> type)
{
    showProcessingOverlay();
    const quint64 generation = m_generation;
    QPointer<IntelligenceItemExecutor> self(this);
    track(m_manager.textCompletionWithPromptId(
        request, [self, generation, text, switchToPreviousApp, type](const IntelligenceManager::Outcome &outcome) {
            if (!self || generation != self->m_generation)
                return;
            if (outcome.completion) {
                self->deliver(*outcome.completion, switchToPreviousApp, type);
                return;
            }
            self->completionFailed(outcome.error.value_or(AICompletionError::of(AICompletionError::Kind::noResult)),
                                   outcome.alertShown, text, switchToPreviousApp, std::nullopt);
        }));
}

void IntelligenceItemExecutor::completionFailed(const AICompletionError &error, bool alertShown, const QString &text,
                                                bool switchToPreviousApp,
                                                std::optional<IntelligenceActionCompletionType> type)
{
    log(LogLevel::error,
        QStringLiteral("IntelligenceResultsView() - recordAndProcessWithAI completion failed with error: ") +
            error.localizedDescription() +
            QStringLiteral(
                " - will paste transcribed text instead: <privatized> - intelligenceActionCompletionType: ") +
            typeText(type));
    announceFailure(error, alertShown);
    deliver(text, switchToPreviousApp, type);
}

void IntelligenceItemExecutor::announceFailure(const AICompletionError &error, bool alertShown)
{
    IntelligenceHost *h = host();
    if (!h)
        return;
    if (h->soundEnabled())
        h->playSound(QStringLiteral("Glass"));
    // The user learns why the input came back instead of a result; once.
    if (!alertShown)
        h->showErrorMessage(error.localizedDescription());
}

void IntelligenceItemExecutor::deliver(const QString &result, bool switchToPreviousApp,
                                       std::optional<IntelligenceActionCompletionType> type)
{
    std::optional<IntelligenceActionCompletionType> effective = type;
    if (!effective && m_host)
        effective = m_host->currentlyActiveIntelligenceActionCompletionType();
    if (effective == IntelligenceActionCompletionType::dialog) {
        const quint64 generation = m_generation;
        QTimer::singleShot(0, this, [this, generation, result] {
            if (generation == m_generation)
                showResultsWindowWithText(result);
        });
        return;
    }
    pasteToPreviousWindowThenClose(result, switchToPreviousApp);
}

void IntelligenceItemExecutor::showResultsWindowWithText(const QString &text)
{
    IntelligenceHost *h = host();
    if (!h)
        return;
    openIntelligenceResultsWindow(text);
    const quint64 generation = m_generation;
    QTimer::singleShot(kResultsWindowIdleDelayMs, this, [this, generation] {
        if (generation == m_generation && m_host)
            m_host->setupMenuWithMainMenu();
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
    h->showErrorMessage(localized("The AI results window is not available. The text is on the clipboard."));
    h->setupMenuWithMainMenu();
}

void IntelligenceItemExecutor::pasteToPreviousWindowThenClose(const QString &text, bool switchToPreviousApp)
{
    const quint64 generation = m_generation;
    QPointer<IntelligenceItemExecutor> self(this);
    const auto pasteNow = [self, generation, text] {
        if (self && generation == self->m_generation)
            self->paste(text);
    };
    if (switchToPreviousApp && m_host) {
        // The paste waits until the previous window is really in front.
        m_host->switchToPreviousApp([self, pasteNow] {
            if (self)
                QTimer::singleShot(0, self, pasteNow);
        });
        return;
    }
    QTimer::singleShot(0, this, pasteNow);
}

void IntelligenceItemExecutor::paste(const QString &text)
{
    IntelligenceHost *h = host();
    if (!h)
        return;
    h->performPastingOnMainThread(text, [](bool success) {
        log(success ? LogLevel::info : LogLevel::error,
            QStringLiteral("pasteToPreviousWindowThenClose() - success: ") +
                (success ? QStringLiteral("true") : QStringLiteral("false")) +
                QStringLiteral(" with pasting <privatized>"));
    });
}
