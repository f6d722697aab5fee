#pragma once

#include "core/AppActivity.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class HotKeyServices;
class QMenu;
class UserShortcut;

// The Dock menu, shown as a submenu of the tray menu: a cancel line while a dictation runs, one item
// per user shortcut with a key combination (choosing it runs the shortcut as a key press would),
// and the item that shows or hides the main window's taskbar entry. Built anew each time it opens.
class DockMenu : public QObject {
    Q_OBJECT

public:
    struct Host {
        std::function<std::optional<AppActivity>()> appStatus; // nullopt: no application delegate
        // Rows by order, then timestamp, both ascending; nullopt when they cannot be read.
        std::function<std::optional<std::vector<std::shared_ptr<UserShortcut>>>()> userShortcuts;
        std::function<bool()> showsDockIcon;
        std::function<void()> callCancelRecordingAndProcessing;
        std::function<void(const QString &objectUri)> executeShortcutAction;
        std::function<void()> toggleDockIconVisibility;
    };

    DockMenu(HotKeyServices &hotKeys, Host host, QObject *parent = nullptr);

    // Fills `menu` (cleared first), as applicationDockMenu() does.
    void applicationDockMenu(QMenu &menu);

    // The item title of one row, empty when the row gets no item.
    QString titleForRow(const std::shared_ptr<UserShortcut> &row) const;

    // Rebuilds `menu` every time it is about to show.
    void attach(QMenu *menu);

private:
    HotKeyServices &m_hotKeys;
    Host m_host;
};
