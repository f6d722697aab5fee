#pragma once

#include "app/services/AIItemServices.h"

class AppAIExecutor;

// The hot-key subsystem's view of the AI items, read from the AI catalogue. The executor outlives this
// object (the dictation flow owns it until after the services are gone).
class CatalogueAIItemServices : public AIItemServices {
public:
    explicit CatalogueAIItemServices(AppAIExecutor &ai) : m_ai(ai) {}

    QStringList aiItemIds() const override;
    std::optional<QString> titleForAIItem(const QString &itemId) const override;
    QWidget *createAIPane() override;
    void prepareAIPane() override;

private:
    AppAIExecutor &m_ai;
};
