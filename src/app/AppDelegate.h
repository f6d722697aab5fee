#pragma once

#include "app/services/AppServices.h"
#include "core/AppActivity.h"
#include "core/MenuOption.h"
#include "core/ShortcutAction.h"
#include "core/system/ContentViewTab.h"
#include "ui/main/UserTutorialItem.h"

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QUuid>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AppMenuBar;
class DockMenu;
class FrontmostAppTracker;
class KeyMonitor;
class MainWindow;
class ManagedObjectContext;
class NetworkReachability;
class ODLToastCenter;
class QMenu;
class QSystemTrayIcon;
class RecordingAudio;
class SoftwareUpdater;
class TaskbarEntry;
class UpdaterDelegate;
class UserShortcut;
class WindowCloseMonitor;

// The application's one long-lived controller: builds the application in its launch order, owns the
// main window, the tutorial window, the toasts and the tray icon with its status menu, and hands the
// dictation's state changes to the dictation flow. Other subsystems reach it through shared().
class AppDelegate : public QObject {
    Q_OBJECT

public:
    using RecordingCallback = HotKeyServices::RecordingCallback;

    // Set in the first step of applicationDidFinishLaunching(); null before and after the delegate.
    static AppDelegate *shared();
    // shared(), logging the missing-delegate error when there is none.
    static AppDelegate *unwrappedAppDelegate();

    // The construction steps in their order (settings, store, services, titles, cached shortcuts,
    // user information, first-launch login item, update check, key monitor, incompatibility check,
    // window-close observer). Opens no window.
    explicit AppDelegate(AppServices services = {}, QObject *parent = nullptr);
    ~AppDelegate() override;

    // The launch steps in their order; ends with the main window on its main tab and the tray icon.
    void applicationDidFinishLaunching();
    // A second launch: shows the main window on the selected tab. True when there is no main window.
    bool applicationShouldHandleReopen(bool hasVisibleWindows);
    void applicationDidBecomeActive();
    void applicationWillTerminate();

    // ---- dictation state (forwarded to the dictation flow) ----
    // The dictation flow's state once installed, else the delegate's own.
    AppActivity appStatus() const;
    void setAppStatus(AppActivity status);
    void setupMenuWithMainMenu();
    // The return to idle when an AI run (`runId`) or the AI results window (none) is done: a dictation in
    // flight that it did not cause keeps its state.
    void returnToIdleAfter(const std::optional<QUuid> &runId);
    void setupMenuWithRecording(AppActivity activity = AppActivity::recording);
    void setupMenuWithTranslation();
    // `runId` names the AI run the text comes from, if any: the request that started it decides the target.
    void performPastingOnMainThread(const QString &text, std::function<void(bool)> completion = {},
                                    const std::optional<QUuid> &runId = std::nullopt);
    // The one cancel, at once: of what is in flight now.
    void cancelRecordingAndProcessing();
    // The menus' and controls' cancel: takes what is in flight now and runs its cancel on the next turn
    // of the event loop, so a caller may return to idle at once without changing what is cancelled.
    void callCancelRecordingAndProcessing();
    // The recording callback the shortcut managers call (start or stop a dictation).
    void onRecordingShortcut(bool start, ShortcutAction action, const std::optional<QString> &itemId,
                             const std::shared_ptr<UserShortcut> &shortcut);
    // Installs the dictation flow's entry points (set by the flow's owner once it exists).
    struct DictationHooks {
        std::function<AppActivity()> appStatus;
        std::function<void()> setupMenuWithMainMenu;
        std::function<void(const std::optional<QUuid> &)> returnToIdleAfter;
        std::function<void(AppActivity)> setupMenuWithRecording;
        std::function<void()> setupMenuWithTranslation;
        std::function<void(const QString &, std::function<void(bool)>, const std::optional<QUuid> &)>
            performPastingOnMainThread;
        // Takes what a cancel stands for now and returns that cancel, to run at once or later.
        std::function<std::function<void()>()> takeCancel;
        RecordingCallback onRecordingShortcut;
        std::function<bool()> isContinuousSpeechActive;
        std::function<void()> stopContinuousSpeech;
        // Finishes a running recording (kept as cancelled); calls back when none is left.
        std::function<void(std::function<void()> ready)> prepareToQuit;
        std::function<RecordingAudio *()> recordAudio;
    };
    void setDictationHooks(DictationHooks hooks);
    // The source of the network's state; the platform's own unless one is set before the network stack starts.
    void setNetworkReachability(std::unique_ptr<NetworkReachability> reachability);
    // The current recording's recorder, whose meters the recording overlay shows; null when none.
    RecordingAudio *recordAudio() const { return m_dictation.recordAudio ? m_dictation.recordAudio() : nullptr; }

    // Every way to quit (the menu, a signal) comes here: a recording still running is finished and
    // written to the history first, then the event loop ends (at the latest after kQuitGrace).
    void requestQuit(const QString &reason);
    // The session is ending: a running recording is finished now; the quit itself follows from it.
    void sessionEnding();
    static constexpr std::chrono::milliseconds kQuitGrace{1500};

    bool userPressedQuit() const { return m_userPressedQuit; }
    void setUserPressedQuit(bool pressed) { m_userPressedQuit = pressed; }
    bool didRequestMicPermissions() const { return m_didRequestMicPermissions; }
    void setDidRequestMicPermissions(bool requested) { m_didRequestMicPermissions = requested; }
    std::optional<qint64> targetPID() const { return m_targetPID; }
    void setTargetPID(std::optional<qint64> pid) { m_targetPID = pid; }

    // ---- status item ----
    // "micro_status", "rec_status" or "raspozn_status".
    void setStatusImage(const QString &imageName);
    QString statusImageName() const { return m_statusImageName; }
    QSystemTrayIcon *statusItem() const;
    AppMenuBar &menu() const { return *m_menu; }
    QMenu *dockMenu() const;
    // The status menu's handler: opens panes, quits, changes the microphone or cancels.
    void setupMenuActionHandling();
    void handleMenuOption(const MenuOption &option);
    // "Ordella Help": the product web site in the browser.
    void openHelp();

    // ---- windows ----
    MainWindow *mainWindow() const;
    void showMainWindow(ContentViewTab tab);
    void restoreAndShowWindow(QWidget *window);
    void openTutorialFor(UserTutorialItem item);
    void closeTutorialWindow();
    QWidget *tutorialWindow() const;
    // Makes the tutorial window's content (the tutorial view's owner installs it).
    void setTutorialViewFactory(std::function<QWidget *(UserTutorialItem)> factory);
    void handleWindowClose(QWidget *window);
    QString tutorialControllerWindowTitle() const { return m_tutorialControllerWindowTitle; }
    QString intelligenceResultsControllerWindowTitle() const { return m_intelligenceResultsControllerWindowTitle; }
    // The application's toast windows.
    ODLToastCenter &toastCenter() const { return *m_toastCenter; }
    void removeODLToast();

    // Escape / Super+Q on one of our windows (the local key monitor).
    void keyDown(QWidget *window);
    void capturePreviouslyActiveAppIfNeeded();
    void restoreFocusToPreviouslyActiveApp();
    void showAirButton();

    // ---- shortcuts ----
    const std::vector<std::shared_ptr<UserShortcut>> &cachedUserShortcuts() const { return m_cachedUserShortcuts; }
    void updateCachedUserShortcuts();
    // Rows sorted by order, then timestamp (the Dock menu's list).
    std::optional<std::vector<std::shared_ptr<UserShortcut>>> userShortcutsByOrder() const;

    // ---- Dock menu ----
    void executeShortcutAction(const QString &objectUri);
    void toggleDockIconVisibility();
    bool showsDockIcon() const { return m_showsDockIcon; }

    // ---- updates ----
    void checkForUpdatesInBackground();
    UpdaterDelegate &updaterDelegate() const { return *m_updaterDelegate; }
    SoftwareUpdater &updater() const { return *m_updater; }
    // The main window's "Check for Update" action.
    void checkForUpdate();

    AppServices &services() { return m_services; }
    ManagedObjectContext *viewContext() const { return m_viewContext; }

signals:
    void appStatusChanged(AppActivity status);
    void mainWindowShown();
    // "ODLScrollHistoryToTop": the history tab is being opened; the history list scrolls to its top.
    void historyScrollToTopRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void log(const QString &text) const;
    void bindStoredSettings();
    void createMainWindow();
    void createUpdater();
    // Start-up work that waits until the launch is over (a while after the tray icon is shown).
    void runAfterLaunch(std::function<void()> work);
    // Runs `then` once the tray has embedded the icon (or there is no tray to wait for).
    void whenTrayIconShown(std::function<void()> then);
    void windowAccessor(MainWindow *window);
    void showStatusIcon();
    void createStatusItem();
    void applyDockIconVisibility(bool shown);
    NetworkReachability &networkReachability();
    void takeFirstNetworkReading();
    void startNetworkMonitor();
    void onNetworkReachability(bool satisfied);
    void installHooksForLowerSubsystems();
    void activateApplication();

    bool isContinuousSpeechActive() const;
    void stopContinuousSpeech();

    AppServices m_services;
    ManagedObjectContext *m_viewContext = nullptr;
    QString m_tutorialControllerWindowTitle;
    QString m_intelligenceResultsControllerWindowTitle;
    std::optional<qint64> m_targetPID;
    AppActivity m_appStatus = AppActivity::idle;
    bool m_userPressedQuit = false;
    bool m_quitRequested = false;
    bool m_didRequestMicPermissions = false;
    bool m_showsDockIcon = true;
    bool m_launched = false;
    bool m_networkMonitorStarted = false;
    QString m_statusImageName;
    std::vector<std::shared_ptr<UserShortcut>> m_cachedUserShortcuts;
    DictationHooks m_dictation;
    std::vector<std::function<void()>> m_afterTrayIcon;
    std::vector<std::function<void()>> m_afterLaunch;
    std::vector<std::function<void()>> m_networkStart;

    std::unique_ptr<AppMenuBar> m_menu;
    std::unique_ptr<QMenu> m_dockSubmenu;
    DockMenu *m_dockMenu = nullptr; // child of this
    std::unique_ptr<QSystemTrayIcon> m_statusItem;
    std::unique_ptr<MainWindow> m_mainWindow;
    QPointer<QWidget> m_tutorialWindow;
    std::function<QWidget *(UserTutorialItem)> m_tutorialViewFactory;
    std::unique_ptr<ODLToastCenter> m_toastCenter;
    KeyMonitor *m_keyMonitor = nullptr;                   // child of this
    WindowCloseMonitor *m_windowCloseMonitor = nullptr;   // child of this
    FrontmostAppTracker *m_frontmostAppTracker = nullptr; // child of this
    std::unique_ptr<TaskbarEntry> m_taskbarEntry;
    std::unique_ptr<NetworkReachability> m_networkReachability;
    UpdaterDelegate *m_updaterDelegate = nullptr; // child of this
    SoftwareUpdater *m_updater = nullptr;         // child of this
};
