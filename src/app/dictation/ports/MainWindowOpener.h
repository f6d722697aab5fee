#pragma once

#include <QString>

// Opens the main window on a tab, named by the tab's raw value ("AI", "History", "Substitutions", "Files").
class MainWindowOpener {
public:
    virtual ~MainWindowOpener() = default;
    virtual void showMainWindow(const QString &tabRawValue) = 0;
};
