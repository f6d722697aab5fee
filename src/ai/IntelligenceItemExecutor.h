#pragma once

#include "ai/AICompletionError.h"
#include "ai/AICompletionPromptId.h"
#include "ai/BuiltInPrompt.h"
#include "ai/PostProcess.h"
#include "ai/ToneOfVoice.h"

#include "ai/AIExecutor.h"

#include "core/LocalizedLanguage.h"

#include <QObject>
#include <QPointer>
#include <QUuid>

#include <map>
#include <memory>
#include <optional>
#include <vector>

class CompletionTask;
class IntelligenceHost;
class IntelligenceManager;
class IntelligencePreset;
class IntelligenceViewModel;

// Runs one AI item on a text and delivers the outcome: pasted into the application that was in front,
// shown in the AI results window, or put into the editor of the results window that asked. Each run
// keeps its own id and destination; cancel ends the run it names, or every run waiting for a server.
// Main thread only; every delivery happens on a later turn of the event loop than the call that caused it.
class IntelligenceItemExecutor : public QObject, public AIExecutor {
    Q_OBJECT

public:
    // Without a host (no application delegate) runs are logged but nothing is shown or pasted.
    IntelligenceItemExecutor(IntelligenceViewModel &catalogue, IntelligenceManager &manager, IntelligenceHost *host,
                             QObject *parent = nullptr);
    ~IntelligenceItemExecutor() override;

    void setHost(IntelligenceHost *host) { m_host = host; }

    // AIExecutor
    std::optional<AICompletionPromptId> promptIdForItemWithId(const QString &itemId) override;
    AIRunStart executeActionForItemWithText(const AIRun &run, const QString &itemId, const QString &text,
                                            bool switchToPreviousApp, bool expectingCompletion,
                                            std::optional<IntelligenceActionCompletionType> completionType) override;
    void openIntelligenceResultsWindow(const QString &text) override;
    void cancel(const QUuid &runId) override;
    void cancelServerRuns() override;

    // A run of its own, with a fresh id, whose result goes to the front application or the results window.
    AIRunStart executeActionForItemWithText(const QString &itemId, const QString &text, bool switchToPreviousApp,
                                            bool expectingCompletion,
                                            std::optional<IntelligenceActionCompletionType> completionType);
    // Ends every run.
    void cancelAll();
    // A run has not delivered yet, or its results window has not yet returned to idle.
    bool hasRunsInFlight() const { return !m_runs.empty(); }

    // A run of its own that schedules the paste (after bringing back the previous window when asked).
    void pasteToPreviousWindowThenClose(const QString &text, bool switchToPreviousApp);

private:
    struct Run {
        bool switchToPreviousApp = false;
        // Read when the run starts, so a later shortcut cannot send this result elsewhere.
        std::optional<IntelligenceActionCompletionType> activeType;
        std::function<void(const QString &)> intoEditor;
        // It asked an AI server and shows the AI-processing overlay.
        bool asksServer = false;
        std::vector<std::weak_ptr<CompletionTask>> tasks;
    };

    void processTextWithPreset(const QUuid &runId, const QString &text,
                               const std::shared_ptr<IntelligencePreset> &preset,
                               std::optional<IntelligenceActionCompletionType> type);
    void processTextWithBuiltInPrompt(const QUuid &runId, const QString &text, BuiltInPrompt prompt,
                                      std::optional<IntelligenceActionCompletionType> type);
    void processTextWithPostProcess(const QUuid &runId, const QString &text, PostProcess postProcess,
                                    std::optional<IntelligenceActionCompletionType> type);
    void processTextWithToneOfVoice(const QUuid &runId, const QString &text, ToneOfVoice tone,
                                    std::optional<IntelligenceActionCompletionType> type);
    void processTextWithLanguage(const QUuid &runId, const QString &text, const LocalizedLanguage &language,
                                 std::optional<IntelligenceActionCompletionType> type);
    QUuid beginRun(const AIRun &run, bool switchToPreviousApp);
    bool isLive(const QUuid &runId) const { return m_runs.contains(runId); }
    AICompletionPromptId promptRecord(const QString &promptId, const QString &promptParam, const QString &text) const;
    void runPromptId(const QUuid &runId, const QString &text, const AICompletionPromptId &request,
                     std::optional<IntelligenceActionCompletionType> type);
    void showProcessingOverlay(const QUuid &runId);
    void deliver(const QUuid &runId, const QString &result, std::optional<IntelligenceActionCompletionType> type);
    void showResultsWindowWithText(const QUuid &runId, const QString &text);
    void completionFailed(const QUuid &runId, const AICompletionError &error, bool alertShown, const QString &text,
                          std::optional<IntelligenceActionCompletionType> type);
    void announceFailure(const AICompletionError &error, bool alertShown);
    // The run's text to the front application, or into the editor that asked; the completion type plays no part.
    void pasteRun(const QUuid &runId, const QString &text);
    void paste(const QUuid &runId, const QString &text);
    // The host, or nullptr after logging that the application delegate is missing.
    IntelligenceHost *host();
    void track(const QUuid &runId, const std::shared_ptr<CompletionTask> &task);

    IntelligenceViewModel &m_catalogue;
    IntelligenceManager &m_manager;
    IntelligenceHost *m_host;
    // The runs that have not delivered yet; a run missing here delivers nothing.
    std::map<QUuid, Run> m_runs;
};
