#pragma once

#include "app/services/SettingsPaneServices.h"

class AppAIExecutor;
class AppStorageStore;

// The settings panes on the application's shared managers (shortcuts, microphones, the AI catalogue
// of the dictation flow's executor, which outlives this object).
class SettingsPaneServicesImpl : public SettingsPaneServices {
public:
    explicit SettingsPaneServicesImpl(AppAIExecutor *ai) : m_ai(ai) {}

    QWidget *createMainTabView(QWidget *loginView) override;
    QWidget *createSettingsView() override;
    QWidget *createFloatingRecordSettingsView() override;

private:
    AppStorageStore &appStorageStore();

    AppAIExecutor *m_ai;
};
