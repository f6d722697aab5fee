#pragma once

#include "core/AppActivity.h"
#include "core/MenuOption.h"
#include "core/ShortcutAction.h"

#include <QMenu>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class HotKeyServices;
class MicrophoneServices;
class UserShortcut;

// The status menu of the tray icon: the main window's panes with the shortcut bound to each, the
// microphone submenu, quit, and a cancel entry that follows the dictation's activity. Every click
// becomes a MenuOption handed to `actionHandler`. Rebuilt in part each time it opens.
class AppMenuBar : public QMenu {
    Q_OBJECT

public:
    using ShortcutFetch = std::function<std::optional<std::vector<std::shared_ptr<UserShortcut>>>()>;
    using AppStatusSource = std::function<std::optional<AppActivity>()>; // nullopt: no application delegate

    AppMenuBar(HotKeyServices &hotKeys, MicrophoneServices &microphone, ShortcutFetch fetchUserShortcuts,
               AppStatusSource appStatus, QWidget *parent = nullptr);

    std::function<void(const MenuOption &)> actionHandler;

    // Builds the entries (once).
    void awakeFromNib();

    void refreshUserShortcuts();
    QString primaryShortcutForShortcutAction(ShortcutAction action);
    static QString composeMenuTitle(const QString &titleString, const QString &shortcutString);
    void updateMics();

    void menuWillOpen();
    void menuDidClose();

    // The entries whose titles and visibility change.
    QAction *settingsMenuItem() const { return m_settingsMenuItem; }
    QAction *intelligenceMenuItem() const { return m_intelligenceMenuItem; }
    QAction *historyMenuItem() const { return m_historyMenuItem; }
    QAction *substitutionsMenuItem() const { return m_substitutionsMenuItem; }
    QAction *fileToTextMenuItem() const { return m_fileToTextMenuItem; }
    QAction *micMenu() const { return m_micMenu; }
    QAction *helpMenuItem() const { return m_helpMenuItem; }
    QAction *quitMenuItem() const { return m_quitMenuItem; }
    QAction *cancelMenuItem() const { return m_cancelMenuItem; }

    // Where the Dock menu's submenu goes (after the microphone entry); null before awakeFromNib().
    void setDockSubmenu(QMenu *dockMenu);

    // The microphone submenu's rebuild itself (what updateMics() defers to the event loop).
    void rebuildMicrophoneSubmenu();

    void userSelectedMic(int tag);

    void didClickOpenSettings();
    void didClickOpenIntelligence();
    void didClickOpenHistory();
    void didClickOpenSubstitutions();
    void didClickFileToText();
    void didClickHelp();
    void didClickQuitApp();
    void didClickCancel();

private:
    void send(const MenuOption &option);
    void updateEntryTitles();
    QAction *addEntry(const QString &title, void (AppMenuBar::*slot)());

    HotKeyServices &m_hotKeys;
    MicrophoneServices &m_microphone;
    ShortcutFetch m_fetchUserShortcuts;
    AppStatusSource m_appStatus;
    std::optional<std::vector<std::shared_ptr<UserShortcut>>> m_userShortcuts;
    bool m_built = false;

    QAction *m_settingsMenuItem = nullptr;
    QAction *m_intelligenceMenuItem = nullptr;
    QAction *m_historyMenuItem = nullptr;
    QAction *m_substitutionsMenuItem = nullptr;
    QAction *m_fileToTextMenuItem = nullptr;
    QAction *m_micMenu = nullptr;
    QAction *m_dockMenuEntry = nullptr;
    QAction *m_helpMenuItem = nullptr;
    QAction *m_quitMenuItem = nullptr;
    QAction *m_cancelMenuItem = nullptr;
    QMenu *m_micSubmenu = nullptr;
    QPointer<QMenu> m_dockMenu;
};
