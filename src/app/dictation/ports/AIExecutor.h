#pragma once

#include "app/dictation/ports/DictationAIRequest.h"

#include "core/IntelligenceActionCompletionType.h"

#include <QString>

#include <optional>

// How an AI run began.
enum class AIRunStart {
    started,                  // the item runs; it pastes or shows its result and returns to idle
    awaitingServerCompletion, // the transcription server completes this item; its result arrives separately
    noItem,                   // no item has this id: nothing runs
};

// The AI items: which ones the transcription server can complete, running one on a text, the
// results window.
class AIExecutor {
public:
    virtual ~AIExecutor() = default;

    virtual std::optional<DictationAIRequest> promptIdForItemWithId(const QString &itemId) = 0;
    virtual AIRunStart executeActionForItemWithText(const QString &itemId, const QString &text,
                                                    bool switchToPreviousApp, bool expectingCompletion,
                                                    std::optional<IntelligenceActionCompletionType> completionType) = 0;
    // Opens or refreshes the AI results window with the text; closing it returns to idle.
    virtual void openIntelligenceResultsWindow(const QString &text) = 0;
    // Stops a running item; it delivers nothing afterwards.
    virtual void cancel() = 0;
};
