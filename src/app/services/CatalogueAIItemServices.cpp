/*
 * Answers the AI item queries from the executor's catalogue, which is built on the first query,
 * and hands pane creation and upkeep to the executor.
 */
#include "app/services/CatalogueAIItemServices.h"

#include "ai/IntelligenceViewModel.h"
#include "app/services/AppAIExecutor.h"

QStringList CatalogueAIItemServices::aiItemIds() const
{
    QStringList ids;
    // Rows are walked in order and empty slots are skipped, so ids keep row order and a row with
    // gaps contributes only its filled items.
    for (const auto &[row, items] : m_ai.intelligenceViewModel().rows()) {
        for (const std::optional<QString> &item : items) {
            if (item)
                ids.append(*item);
        }
    }
    return ids;
}

std::optional<QString> CatalogueAIItemServices::titleForAIItem(const QString &itemId) const
{
    const QString title = m_ai.intelligenceViewModel().getTitleForItem(itemId);
    // An empty title counts as an unknown item.
    if (title.isEmpty())
        return std::nullopt;
    return title;
}

QWidget *CatalogueAIItemServices::createAIPane()
{
    return m_ai.createIntelligenceView();
}

void CatalogueAIItemServices::prepareAIPane()
{
    m_ai.prepareIntelligenceView();
}
