#pragma once

class QWidget;

// The panes of the settings subsystem as the main window installs them. The base class has none:
// the Main tab is the login view alone and the settings tabs keep their placeholders.
class SettingsPaneServices {
public:
    virtual ~SettingsPaneServices() = default;

    // The Main tab holding `loginView` (taken over; may be null).
    virtual QWidget *createMainTabView(QWidget *loginView) { return loginView; }
    // The Settings tab; none keeps the placeholder.
    virtual QWidget *createSettingsView() { return nullptr; }
    // The recording animation and floating button tab; none keeps the placeholder.
    virtual QWidget *createFloatingRecordSettingsView() { return nullptr; }
};
