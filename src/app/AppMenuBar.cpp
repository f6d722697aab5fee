/*
 * Builds the tray's status menu and turns each click into a MenuOption handed to actionHandler.
 * The menu is built once, in awakeFromNib; before that only the microphone entry exists, and
 * setDockSubmenu only records its menu. Each time the menu opens, the shortcut rows are fetched
 * again into m_userShortcuts. The entry titles are then rewritten from those rows, the cancel
 * entry is set from the current dictation state, and the microphone submenu is rebuilt on a later
 * turn of the event loop.
 */
#include "app/AppMenuBar.h"

#include "app/services/HotKeyServices.h"
#include "app/services/MicrophoneServices.h"
#include "core/AppConstants.h"
#include "core/LogManager.h"
#include "core/UserDefaults.h"
#include "core/store/UserShortcut.h"

#include <QTimer>

namespace {
// Logged by updateMics and menuWillOpen when the status source is missing or returns no status;
// both then carry on, and menuWillOpen treats the state as idle.
constexpr auto kNoDelegate =
    "unwrappedAppDelegate() - AppDelegate.shared is nil. Make sure it's assigned in applicationDidFinishLaunching.";

void log(LogLevel level, const QString &text)
{
    LogManager::shared().log(level, text);
}

// "&" marks a mnemonic in menu texts; shortcut texts and device names show it literally.
QString menuText(QString text)
{
    // Doubling every ampersand stops Qt from reading it as a mnemonic marker: "A&B" becomes "A&&B"
    // and is shown as "A&B".
    return text.replace(u'&', QStringLiteral("&&"));
}

// These title builders feed both the first build and updateEntryTitles, so a change here changes
// both.
QString settingsTitle()
{
    return QStringLiteral(u"\u2699\uFE0F ") + AppConstants::localizedSettings();
}
QString intelligenceTitle()
{
    return QStringLiteral(u"\U0001F916 ") + AppConstants::localizedAIPresets();
}
QString historyTitle()
{
    return QStringLiteral(u"\U0001F552 ") + AppConstants::localizedHistory();
}
QString substitutionsTitle()
{
    return QStringLiteral(u"\U0001F501 ") + AppConstants::localizedSubstitutions();
}
QString filesTitle()
{
    return QStringLiteral(u"\U0001F4C1 ") + AppConstants::localizedFiles();
}
} // namespace

// Only the microphone entry is made here, as a child of the menu. It gets its submenu and its
// place in the menu later, in awakeFromNib.
AppMenuBar::AppMenuBar(HotKeyServices &hotKeys, MicrophoneServices &microphone, ShortcutFetch fetchUserShortcuts,
                       AppStatusSource appStatus, QWidget *parent)
    : QMenu(parent), m_hotKeys(hotKeys), m_microphone(microphone), m_fetchUserShortcuts(std::move(fetchUserShortcuts)),
      m_appStatus(std::move(appStatus))
{
    m_micMenu = new QAction(menuText(QStringLiteral(u"\U0001F3A4 ") + AppConstants::localizedMicrophone()), this);
}

// Escapes the title's ampersands and connects the new action's triggered signal to the given
// member slot.
QAction *AppMenuBar::addEntry(const QString &title, void (AppMenuBar::*slot)())
{
    QAction *action = addAction(menuText(title));
    connect(action, &QAction::triggered, this, slot);
    return action;
}

void AppMenuBar::awakeFromNib()
{
    log(LogLevel::info, QStringLiteral("AppmenuBar: awakeFromNib"));
    // Without this guard a second call would add every entry and connection again.
    if (m_built)
        return;
    m_built = true;
    connect(this, &QMenu::aboutToShow, this, &AppMenuBar::menuWillOpen);
    connect(this, &QMenu::aboutToHide, this, &AppMenuBar::menuDidClose);
    connect(this, &QMenu::hovered, this, [this](QAction *) {
        QStringList titles;
        for (const QAction *action : actions())
            titles.append(action->isSeparator() ? QStringLiteral("separator") : action->text());
        log(LogLevel::info,
            QStringLiteral("AppMenuBar.menu() - willHighlight: [") + titles.join(QStringLiteral(", ")) + u']');
    });
    // Fetched before the entries are added so that updateEntryTitles can put shortcut text into
    // them.
    refreshUserShortcuts();

    m_settingsMenuItem = addEntry(settingsTitle(), &AppMenuBar::didClickOpenSettings);
    addSeparator();
    m_intelligenceMenuItem = addEntry(intelligenceTitle(), &AppMenuBar::didClickOpenIntelligence);
    m_historyMenuItem = addEntry(historyTitle(), &AppMenuBar::didClickOpenHistory);
    m_substitutionsMenuItem = addEntry(substitutionsTitle(), &AppMenuBar::didClickOpenSubstitutions);
    m_fileToTextMenuItem = addEntry(filesTitle(), &AppMenuBar::didClickFileToText);
    updateEntryTitles();
    addSeparator();
    m_micSubmenu = new QMenu(this);
    m_micMenu->setMenu(m_micSubmenu);
    addAction(m_micMenu);
    // The Dock submenu is added here only if setDockSubmenu ran before the build; otherwise
    // setDockSubmenu inserts it later.
    if (m_dockMenu)
        m_dockMenuEntry = addMenu(m_dockMenu);
    addSeparator();
    m_helpMenuItem = addEntry(AppConstants::appName() + QStringLiteral(" Help"), &AppMenuBar::didClickHelp);
    m_quitMenuItem =
        addEntry(QStringLiteral(u"\U0001F6AA ") + localized("Quit", "Quit application."), &AppMenuBar::didClickQuitApp);
    addSeparator();
    m_cancelMenuItem =
        addEntry(QStringLiteral(u"\u274C ") + AppConstants::localizedCancel(), &AppMenuBar::didClickCancel);
    updateMics();
}

// Before the build this only stores the menu. After the build it inserts the menu once, right
// after the microphone entry. If that entry is last, before is null and the menu is appended. A
// later call only replaces m_dockMenu and leaves the inserted entry as it is.
void AppMenuBar::setDockSubmenu(QMenu *dockMenu)
{
    m_dockMenu = dockMenu;
    if (!m_built || m_dockMenuEntry)
        return;
    const QList<QAction *> entries = actions();
    const qsizetype micIndex = entries.indexOf(m_micMenu);
    QAction *before = micIndex >= 0 && micIndex + 1 < entries.size() ? entries.at(micIndex + 1) : nullptr;
    m_dockMenuEntry = insertMenu(before, dockMenu);
}

void AppMenuBar::refreshUserShortcuts()
{
    log(LogLevel::info, QStringLiteral("AppMenuBar.refreshUserShortcuts()"));
    // With no fetch callback the list is empty (nullopt), and every shortcut title comes out
    // empty.
    m_userShortcuts = m_fetchUserShortcuts ? m_fetchUserShortcuts() : std::nullopt;
}

// Returns an empty string when nothing was fetched or no row matches. Null rows are skipped.
// Example: if a mouse-button row for showHistory comes first and a key-combination row comes
// later, the first pass already returns the key combination.
QString AppMenuBar::primaryShortcutForShortcutAction(ShortcutAction action)
{
    log(LogLevel::info, QStringLiteral("AppMenuBar.primaryShortcutForShortcutAction() - '") + ::emoji(action) +
                            ::title(action) + u'\'');
    if (!m_userShortcuts)
        return QString();
    const QString raw = rawValue(action);
    // Key combinations win over single keys, which win over mouse buttons, wherever they stand.
    const std::function<bool(const UserShortcut &)> passes[] = {
        [](const UserShortcut &s) { return s.modifierEventKeyCode() == -1 && s.mouseEventMouseButton() == -1; },
        [](const UserShortcut &s) { return s.modifierEventKeyCode() != -1 && s.mouseEventMouseButton() == -1; },
        [](const UserShortcut &s) { return s.modifierEventKeyCode() == -1 && s.mouseEventMouseButton() != -1; },
    };
    for (const auto &pass : passes) {
        for (const auto &row : *m_userShortcuts) {
            if (row && row->shortcutActionRawValue() == raw && pass(*row))
                return m_hotKeys.displayTitle(*row);
        }
    }
    return QString();
}

QString AppMenuBar::composeMenuTitle(const QString &titleString, const QString &shortcutString)
{
    log(LogLevel::info, QStringLiteral("AppMenuBar.composeMenuTitle() - titleString: ") + titleString +
                            QStringLiteral(" / shortcutString: ") + shortcutString);
    // With an empty shortcut the title still ends in " - ".
    return titleString + QStringLiteral(" - ") + shortcutString;
}

// Must run after awakeFromNib, because the entry pointers are null before it. The Settings entry
// is never rewritten and keeps its plain title.
void AppMenuBar::updateEntryTitles()
{
    m_historyMenuItem->setText(
        menuText(composeMenuTitle(historyTitle(), primaryShortcutForShortcutAction(ShortcutAction::showHistory))));
    m_intelligenceMenuItem->setText(menuText(
        composeMenuTitle(intelligenceTitle(), primaryShortcutForShortcutAction(ShortcutAction::showIntelligence))));
    m_substitutionsMenuItem->setText(menuText(
        composeMenuTitle(substitutionsTitle(), primaryShortcutForShortcutAction(ShortcutAction::showSubstitutions))));
    m_fileToTextMenuItem->setText(
        menuText(composeMenuTitle(filesTitle(), primaryShortcutForShortcutAction(ShortcutAction::showFileToText))));
}

void AppMenuBar::updateMics()
{
    log(LogLevel::info, QStringLiteral("AppMenuBar.updateMics()"));
    const std::optional<AppActivity> status = m_appStatus ? m_appStatus() : std::nullopt;
    // While recording, the device list is left alone and the submenu keeps its rows.
    if (status == AppActivity::recording) {
        log(LogLevel::warning, QStringLiteral("updateMics() - app is .recording, will not refresh!!"));
        return;
    }
    if (!status)
        log(LogLevel::error, QLatin1String(kNoDelegate));
    // The rebuild runs on a later turn of the event loop, not inside the caller.
    QTimer::singleShot(0, this, &AppMenuBar::rebuildMicrophoneSubmenu);
}

void AppMenuBar::rebuildMicrophoneSubmenu()
{
    // This returns when called before awakeFromNib has created the submenu.
    if (!m_micSubmenu)
        return;
    m_microphone.refreshMicDevices(QStringLiteral("AppMenuBar.updateMics()"), false);
    const std::optional<MicDevice> best = m_microphone.bestMicrophone();
    m_micSubmenu->clear();
    // When no best microphone is found, the submenu stays empty, even if devices are listed.
    if (!best)
        return;
    const QList<MicDevice> mics = m_microphone.mics();
    for (qsizetype i = 0; i < mics.size(); ++i) {
        const MicDevice &device = mics.at(i);
        QAction *row = m_micSubmenu->addAction(
            menuText(device.name + QStringLiteral(" (") + rawValue(device.transportType) + u')'));
        // Tags are 1-based positions in the device list: the third device gets tag 3. The
        // checkmark goes to the device whose id matches the best microphone.
        const int tag = int(i + 1);
        row->setData(tag);
        row->setCheckable(true);
        row->setChecked(device.id == best->id);
        connect(row, &QAction::triggered, this, [this, tag] { userSelectedMic(tag); });
        log(LogLevel::debug, QStringLiteral("AppMenuBar.rebuildMicrophoneSubmenu() - ") +
                                 (row->isChecked() ? QStringLiteral("[x] ") : QStringLiteral("[ ] ")) + row->text());
    }
}

void AppMenuBar::userSelectedMic(int tag)
{
    log(LogLevel::info, QStringLiteral("AppMenuBar.userSelectedMic()"));
    // The device list is read again on a later turn, and the tag selects by position in that list.
    // A tag outside the current list is ignored.
    QTimer::singleShot(0, this, [this, tag] {
        const QList<MicDevice> mics = m_microphone.mics();
        if (tag < 1 || tag > mics.size())
            return;
        const MicDevice device = mics.at(tag - 1);
        // The chosen device's name is stored, then the handler is told of the change, and the
        // submenu is rebuilt to move the checkmark.
        UserDefaults::standard().setValue(QStringLiteral("userSelectedMicDeviceName"), device.name);
        send(MenuOption::changeMic(device));
        updateMics();
    });
}

void AppMenuBar::menuWillOpen()
{
    log(LogLevel::info, QStringLiteral("AppMenuBar.menuWillOpen()"));
    // Before the build there are no entries to change.
    if (!m_built)
        return;
    const std::optional<AppActivity> status = m_appStatus ? m_appStatus() : std::nullopt;
    if (!status)
        log(LogLevel::error, QLatin1String(kNoDelegate));
    const QString cancel = AppConstants::localizedCancel();
    switch (status.value_or(AppActivity::idle)) {
    case AppActivity::idle:
        m_cancelMenuItem->setText(menuText(cancel.toUpper()));
        // When idle, the cancel entry is hidden.
        m_cancelMenuItem->setVisible(false);
        break;
    case AppActivity::recording:
    case AppActivity::processing:
        // The entry's text names the state being cancelled, upper-cased.
        m_cancelMenuItem->setText(menuText((cancel + u' ' + localizedDescription(*status)).toUpper()));
        m_cancelMenuItem->setVisible(true);
        break;
    case AppActivity::filesMenuViewRecording:
        // That recording belongs to the Files window: the entry stays as it was.
        break;
    case AppActivity::continuousSpeechActive:
        m_cancelMenuItem->setText(menuText((cancel + QStringLiteral(" Continuous")).toUpper()));
        m_cancelMenuItem->setVisible(true);
        break;
    }
    // Shortcuts, titles and microphones are all refreshed on every open, so changes made elsewhere
    // show the next time the menu opens.
    refreshUserShortcuts();
    updateEntryTitles();
    updateMics();
}

void AppMenuBar::menuDidClose()
{
    log(LogLevel::info, QStringLiteral("AppMenuBar.menuDidClose()"));
}

void AppMenuBar::send(const MenuOption &option)
{
    // With no handler installed, clicks are dropped.
    if (actionHandler)
        actionHandler(option);
}

// Each click handler sends a MenuOption of its own kind only; the handler decides what each kind
// does.
void AppMenuBar::didClickOpenSettings()
{
    log(LogLevel::info, QStringLiteral("AppMenuBar.didClickOpenSettings()"));
    send(MenuOption::of(MenuOption::Kind::settings));
}

void AppMenuBar::didClickOpenIntelligence()
{
    log(LogLevel::info, QStringLiteral("AppMenuBar.didClickOpenIntelligence()"));
    send(MenuOption::of(MenuOption::Kind::ai));
}

void AppMenuBar::didClickOpenHistory()
{
    log(LogLevel::info, QStringLiteral("AppMenuBar.didClickOpenHistory()"));
    send(MenuOption::of(MenuOption::Kind::history));
}

void AppMenuBar::didClickOpenSubstitutions()
{
    log(LogLevel::info, QStringLiteral("AppMenuBar.didClickOpenSubstitutions()"));
    send(MenuOption::of(MenuOption::Kind::substitutions));
}

void AppMenuBar::didClickFileToText()
{
    log(LogLevel::info, QStringLiteral("AppMenuBar.didClickFileToText()"));
    send(MenuOption::of(MenuOption::Kind::fileToText));
}

void AppMenuBar::didClickHelp()
{
    log(LogLevel::info, QStringLiteral("AppMenuBar.didClickHelp()"));
    send(MenuOption::of(MenuOption::Kind::help));
}

void AppMenuBar::didClickQuitApp()
{
    log(LogLevel::info, QStringLiteral("AppMenuBar.didClickQuitApp()"));
    send(MenuOption::of(MenuOption::Kind::quit));
}

// This entry is visible only in the non-idle states that menuWillOpen shows it for.
void AppMenuBar::didClickCancel()
{
    log(LogLevel::info, QStringLiteral("AppMenuBar.didClickCancel()"));
    send(MenuOption::of(MenuOption::Kind::cancel));
}
