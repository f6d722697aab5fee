#pragma once

#include "ai/AICompletionPromptId.h"
#include "ai/AIRun.h"

#include "core/IntelligenceActionCompletionType.h"

#include <QString>
#include <QUuid>

#include <optional>

// How an AI run began.
enum class AIRunStart {
    started,                  // the item runs; it pastes or shows its result and returns to idle
    awaitingServerCompletion, // the transcription server completes this item; its result arrives separately
    noItem,                   // no item has this id: nothing runs
};

// The AI items as the rest of the application uses them: which ones the transcription server can
// complete, running one on a text, the results window.
class AIExecutor {
public:
    virtual ~AIExecutor() = default;

    // The server prompt record of the item, with empty text; none for items the server cannot run.
    virtual std::optional<AICompletionPromptId> promptIdForItemWithId(const QString &itemId) = 0;
    // Starts the run named by `run`; its result goes where the run and the completion type say.
    virtual AIRunStart executeActionForItemWithText(const AIRun &run, const QString &itemId, const QString &text,
                                                    bool switchToPreviousApp, bool expectingCompletion,
                                                    std::optional<IntelligenceActionCompletionType> completionType) = 0;
    // Opens or refreshes the AI results window with the text; closing it returns to idle.
    virtual void openIntelligenceResultsWindow(const QString &text) = 0;
    // Stops the run with this id; it delivers nothing afterwards. Other runs go on.
    virtual void cancel(const QUuid &runId) = 0;
    // Stops every run that waits for an AI server, whoever started it: the AI-processing overlay shows
    // for each of them, so its cancel stands for them all when no dictation is in flight. Local runs go on.
    virtual void cancelServerRuns() = 0;
};
