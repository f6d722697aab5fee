/*
 * Answers every AI request as if no item existed. Lookups give nothing, execution reports noItem,
 * and the results window only logs a warning.
 */
#include "app/dictation/adapters/UnavailableAIExecutor.h"

#include "core/LogManager.h"

std::optional<DictationAIRequest> UnavailableAIExecutor::promptIdForItemWithId(const QString &)
{
    return std::nullopt;
}

AIRunStart UnavailableAIExecutor::executeActionForItemWithText(const QString &itemId, const QString &, bool, bool,
                                                               std::optional<IntelligenceActionCompletionType>)
{
    LogManager::shared().log(LogLevel::warning,
                             QStringLiteral("executeActionForItemWithText() - found no Item for itemId: ") + itemId);
    // noItem is returned for any item id, after the id is logged.
    return AIRunStart::noItem;
}

void UnavailableAIExecutor::openIntelligenceResultsWindow(const QString &)
{
    LogManager::shared().log(
        LogLevel::warning, QStringLiteral("openIntelligenceResultsWindow() - the AI results window is not available"));
}
