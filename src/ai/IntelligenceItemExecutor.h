#pragma once

#include "ai/AICompletionError.h"
#include "ai/AICompletionPromptId.h"
#include "ai/BuiltInPrompt.h"
#include "ai/PostProcess.h"
#include "ai/ToneOfVoice.h"

#include "app/dictation/ports/AIExecutor.h"

#include "core/LocalizedLanguage.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>
#include <vector>

class CompletionTask;
class IntelligenceHost;
class IntelligenceManager;
class IntelligencePreset;
class IntelligenceViewModel;

// Runs one AI item on a text and delivers the outcome: pasted into the application that was in front,
// or shown in the AI results window. Main thread only; every delivery happens on a later turn of the
// event loop than the call that caused it.
class IntelligenceItemExecutor : public QObject, public AIExecutor {
    Q_OBJECT

public:
    // Without a host (no application delegate) runs are logged but nothing is shown or pasted.
    IntelligenceItemExecutor(IntelligenceViewModel &catalogue, IntelligenceManager &manager, IntelligenceHost *host,
                             QObject *parent = nullptr);
    ~IntelligenceItemExecutor() override;

    void setHost(IntelligenceHost *host) { m_host = host; }

    // AIExecutor
    std::optional<DictationAIRequest> promptIdForItemWithId(const QString &itemId) override;
    AIRunStart executeActionForItemWithText(const QString &itemId, const QString &text, bool switchToPreviousApp,
                                            bool expectingCompletion,
                                            std::optional<IntelligenceActionCompletionType> completionType) override;
    void openIntelligenceResultsWindow(const QString &text) override;
    void cancel() override;

    // The server prompt record of the item, with empty text; none for items the server cannot run.
    std::optional<AICompletionPromptId> promptRecordForItemWithId(const QString &itemId) const;

    void processTextWithPreset(const QString &text, const std::shared_ptr<IntelligencePreset> &preset,
                               bool switchToPreviousApp, std::optional<IntelligenceActionCompletionType> type);
    void processTextWithBuiltInPrompt(const QString &text, BuiltInPrompt prompt, bool switchToPreviousApp,
                                      std::optional<IntelligenceActionCompletionType> type);
    void processTextWithPostProcess(const QString &text, PostProcess postProcess, bool switchToPreviousApp,
                                    std::optional<IntelligenceActionCompletionType> type);
    void processTextWithToneOfVoice(const QString &text, ToneOfVoice tone, bool switchToPreviousApp,
                                    std::optional<IntelligenceActionCompletionType> type);
    void processTextWithLanguage(const QString &text, const LocalizedLanguage &language, bool switchToPreviousApp,
                                 std::optional<IntelligenceActionCompletionType> type);
    // Schedules the paste (after bringing back the previous window when asked) and returns.
    void pasteToPreviousWindowThenClose(const QString &text, bool switchToPreviousApp);

private:
    AICompletionPromptId promptRecord(const QString &promptId, const QString &promptParam, const QString &text) const;
    void runPromptId(const QString &text, const AICompletionPromptId &request, bool switchToPreviousApp,
                     std::optional<IntelligenceActionCompletionType> type);
    void showProcessingOverlay();
    void deliver(const QString &result, bool switchToPreviousApp, std::optional<IntelligenceActionCompletionType> type);
    void showResultsWindowWithText(const QString &text);
    void completionFailed(const AICompletionError &error, bool alertShown, const QString &text,
                          bool switchToPreviousApp, std::optional<IntelligenceActionCompletionType> type);
    void announceFailure(const AICompletionError &error, bool alertShown);
    void paste(const QString &text);
    // The host, or nullptr after logging that the application delegate is missing.
    IntelligenceHost *host();
    void track(const std::shared_ptr<CompletionTask> &task);

    IntelligenceViewModel &m_catalogue;
    IntelligenceManager &m_manager;
    IntelligenceHost *m_host;
    // Bumped by cancel(): work of an older generation delivers nothing.
    quint64 m_generation = 0;
    std::vector<std::weak_ptr<CompletionTask>> m_tasks;
};
