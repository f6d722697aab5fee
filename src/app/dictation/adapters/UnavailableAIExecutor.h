#pragma once

#include "app/dictation/ports/AIExecutor.h"

// Stands in for the AI actions until that subsystem is built: no item exists, so the flow tells
// the user instead of waiting.
class UnavailableAIExecutor : public AIExecutor {
public:
    std::optional<DictationAIRequest> promptIdForItemWithId(const QString &itemId) override;
    AIRunStart executeActionForItemWithText(const QString &itemId, const QString &text, bool switchToPreviousApp,
                                            bool expectingCompletion,
                                            std::optional<IntelligenceActionCompletionType> completionType) override;
    void openIntelligenceResultsWindow(const QString &text) override;
    void cancel() override {}
};
