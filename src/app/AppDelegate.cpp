#include "app/AppDelegate.h"

#include "app/AppMenuBar.h"
#include "app/AppPermissionHelper.h"
#include "app/AppState.h"
#include "app/DockMenu.h"
#include "app/FrontmostAppTracker.h"
#include "app/KeyMonitor.h"
#include "app/LoginItemHelper.h"
#include "app/MainWindowPanes.h"
#include "app/PowerSourceMonitor.h"
#include "app/ProductHelp.h"
#include "app/SoftwareUpdater.h"
#include "app/StatusImages.h"
#include "app/UpdaterDelegate.h"
#include "app/WindowCloseMonitor.h"
#include "audio/AudioHooks.h"
#include "audio/SoundHelper.h"
#include "audio/media/MediaFile.h"
#include "core/AppConstants.h"
#include "core/AppIcon.h"
#include "core/Localization.h"
#include "core/LogManager.h"
#include "core/UserDefaults.h"
#include "core/alerts/AlertHooks.h"
#include "core/alerts/Toasts.h"
#include "core/store/CdSaveContext.h"
#include "core/store/MaintenanceManager.h"
#include "core/store/ManagedObjectContext.h"
#include "core/store/PersistenceController.h"
#include "core/store/RecordingDuration.h"
#include "core/store/UserShortcut.h"
#include "core/system/FrontmostApplication.h"
#include "core/system/MacOnlyHelpers.h"
#include "core/system/RememberedWindow.h"
#include "core/system/SettingsAction.h"
#include "core/system/SystemServices.h"
#include "core/system/UsabilityHelper.h"
#include "input/InputHooks.h"
#include "overlays/ODLToastCenter.h"
#include "platform/AccessibilityProbe.h"
#include "platform/DisplayQueue.h"
#include "platform/NetworkReachability.h"
#include "platform/TaskbarEntry.h"
#include "platform/WindowSystem.h"
#include "ui/main/ContentView.h"
#include "ui/main/ContentViewTabTitles.h"
#include "ui/main/MainWindow.h"
#include "ui/main/SubstitutionsModel.h"
#include "ui/main/SubstitutionsView.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDeadlineTimer>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QSessionManager>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>
#include <utility>

namespace {
AppDelegate *g_shared = nullptr;

using namespace std::chrono_literals;
// The tray icon is looked for this often, for at most this long.
constexpr auto kTrayIconPollInterval = 10ms;
constexpr auto kTrayIconWaitLimit = 3000ms;
// Start-up work no one waits for (history clean-up, incompatibility check) runs this long after the icon.
constexpr auto kAfterLaunchDelay = 2000ms;

// The network stack (network monitor, TLS, the background update check) starts this long after the icon;
// until then one look at the network taken at launch stands for it. ORDELLA_NETWORK_START_DELAY_MS sets
// another delay (tests).
std::chrono::milliseconds networkStartDelay()
{
    bool ok = false;
    const int fromEnvironment = qEnvironmentVariableIntValue("ORDELLA_NETWORK_START_DELAY_MS", &ok);
    return ok && fromEnvironment >= 0 ? std::chrono::milliseconds(fromEnvironment) : 60000ms;
}

constexpr auto kNoDelegate =
    "unwrappedAppDelegate() - AppDelegate.shared is nil. Make sure it's assigned in applicationDidFinishLaunching.";

void writeLog(LogLevel level, const QString &text)
{
    LogManager::shared().log(level, text);
}

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// "(x, y, width, height)" with one decimal each, as the frame log lines show it.
QString frameText(const QRectF &frame)
{
    auto n = [](qreal v) { return QString::number(v, 'f', 1); };
    return u'(' + n(frame.x()) + QStringLiteral(", ") + n(frame.y()) + QStringLiteral(", ") + n(frame.width()) +
           QStringLiteral(", ") + n(frame.height()) + u')';
}

std::optional<ContentViewTab> tabFor(MenuOption::Kind kind)
{
    switch (kind) {
    case MenuOption::Kind::settings:
        return ContentViewTab::main;
    case MenuOption::Kind::history:
        return ContentViewTab::history;
    case MenuOption::Kind::ai:
        return ContentViewTab::ai;
    case MenuOption::Kind::substitutions:
        return ContentViewTab::substitutions;
    case MenuOption::Kind::fileToText:
        return ContentViewTab::files;
    default:
        return std::nullopt;
    }
}
} // namespace

AppDelegate *AppDelegate::shared()
{
    return g_shared;
}

AppDelegate *AppDelegate::unwrappedAppDelegate()
{
    if (!g_shared)
        writeLog(LogLevel::error, QLatin1String(kNoDelegate));
    return g_shared;
}

void AppDelegate::log(const QString &text) const
{
    writeLog(LogLevel::info, text);
}

AppDelegate::AppDelegate(AppServices services, QObject *parent) : QObject(parent), m_services(std::move(services))
{
    m_services.completeWithDefaults();
    showStatusIcon();
    m_toastCenter = std::make_unique<ODLToastCenter>();
    m_taskbarEntry = TaskbarEntry::create();
    // The lower subsystems reach the shell only through these hooks; they are in place before any
    // of them is taken.
    installHooksForLowerSubsystems();

    // The application object's own members: the frontmost-application tracker starts with the process.
    m_frontmostAppTracker = new FrontmostAppTracker(
        AppHelpers::windowSystem(),
        FrontmostAppTracker::Hooks{[this] { m_services.hotKeys->deregisterEventTap(); },
                                   [this](bool userTriggered) { m_services.hotKeys->registerEventTap(userTriggered); },
                                   [] { return AppPermissionHelper::isAccessibilityCurrentlyGranted(); },
                                   [this] { m_services.usability->checkUsability(); },
                                   [this] {
                                       activateApplication();
                                       if (m_mainWindow && m_mainWindow->isVisible())
                                           restoreAndShowWindow(m_mainWindow.get());
                                   }},
        this);

    // 1. Stored settings.
    bindStoredSettings();
    log(QStringLiteral("AppDelegate.init() - stored settings bound"));
    // 2. The store and its main-thread context.
    m_viewContext = &PersistenceController::shared().viewContext();
    log(QStringLiteral("AppDelegate.init() - persistent store taken"));
    // 3.-4. Shortcut managers stay empty until launch; the shared login presenter.
    m_services.account->takeLoginPresenter();
    // 5.-6. Network monitor (started at launch), upload manager and text insertion.
    m_services.transcription->createUploadManager();
    m_services.transcription->createAccessibilityController();
    // 7. The event tap (creates both shortcut managers).
    m_services.hotKeys->takeEventTap();
    log(QStringLiteral("AppDelegate.init() - event tap requested"));
    // 8. The titles by which the tutorial and AI results windows are recognised.
    const QString appTitle = AppConstants::appNameWithVersion();
    m_tutorialControllerWindowTitle = appTitle + u' ' + AppConstants::localizedTutorial();
    m_intelligenceResultsControllerWindowTitle = appTitle + u' ' + AppConstants::localizedAIActionsDialog();
    // 9. The status menu, its items built at launch.
    m_menu = std::make_unique<AppMenuBar>(
        *m_services.hotKeys, *m_services.microphone,
        [this]() -> std::optional<std::vector<std::shared_ptr<UserShortcut>>> {
            auto rows = m_viewContext->fetch<UserShortcut>();
            if (auto *list = std::get_if<std::vector<std::shared_ptr<UserShortcut>>>(&rows))
                return *list;
            return std::vector<std::shared_ptr<UserShortcut>>{};
        },
        []() -> std::optional<AppActivity> {
            if (AppDelegate *delegate = AppDelegate::shared())
                return delegate->appStatus();
            return std::nullopt;
        });
    // 10.
    writeLog(LogLevel::info,
             QStringLiteral(u"AppDelegate.init() \u2013 initializing '") + AppConstants::bundleIdentifier() + u'\'');
    // 12. The cached shortcut rows.
    updateCachedUserShortcuts();
    // 13. User information, not awaited.
    m_services.account->refreshUserInfo(QStringLiteral("AppDekelegate.init()"), false);
    // 14. First launch: launch at login.
    UserDefaults &defaults = UserDefaults::standard();
    if (defaults.boolValue(QStringLiteral("isFirstLaunch"))) {
        defaults.setValue(QStringLiteral("isFirstLaunch"), false);
        const auto error = LoginItemHelper::setLoginItem(true);
        // The setting shows what really happened.
        defaults.setValue(QStringLiteral("isLoginItem"), !error.has_value());
    }
    // 15. The updater now; its background check goes out with the network stack, well after the launch.
    createUpdater();
    m_networkStart.push_back([this] { checkForUpdatesInBackground(); });
    // 16. The local key monitor of our windows.
    m_keyMonitor = new KeyMonitor(
        KeyMonitor::Handlers{[this] { closeTutorialWindow(); }, [this](QWidget *window) { keyDown(window); }}, this);
    // 17. Applications that fight over our keys: checked once the key set is known, at launch (step 8).
    // 18. Window frames are remembered when their windows close.
    m_windowCloseMonitor = new WindowCloseMonitor([this](QWidget *window) { handleWindowClose(window); }, this);
    // 19.
    log(QStringLiteral("init() - appSupportFolder: ") + AppConstants::appSupportFolder());
    log(QStringLiteral("init() - loggingFolder   : ") + AppConstants::logsFolder());
}

AppDelegate::~AppDelegate()
{
    if (g_shared == this)
        g_shared = nullptr;
    AppHelpers::setUpdateCachedUserShortcutsHook({});
    AppHelpers::installAlertHooks({});
    installRecordingDurationReader({});
    InputHooks input = InputServices::inputHooks();
    input.cachedUserShortcuts = {};
    input.setCurrentlyActiveUserShortcut = {};
    input.accessibilityWarningActive = {};
    input.checkUsability = {};
    input.isAccessibilityEnabled = {};
    input.aiItemIds = {};
    input.titleForAIItem = {};
    InputServices::installInputHooks(std::move(input));
    AudioHooks::shared().returnToIdle = {};
    AudioHooks::shared().appStatus = {};
    AudioHooks::shared().isDictationRecording = {};
    AppPermissionHelper::installProbes({});
    AppPermissionHelper::installHooks({});
    if (m_statusItem)
        m_statusItem->hide();
}

void AppDelegate::bindStoredSettings()
{
    UserDefaults::standard().registerDefaults({
        {QStringLiteral("preferExternalMicrophone"), true},
        {QStringLiteral("userSelectedMicDeviceName"), QString()},
        {QStringLiteral("isLoginItem"), true},
    });
    m_showsDockIcon = UserDefaults::standard().boolValue(QStringLiteral("appShowDockIcon"));
}

void AppDelegate::installHooksForLowerSubsystems()
{
    AppHelpers::setUpdateCachedUserShortcutsHook([] {
        if (AppDelegate *delegate = AppDelegate::unwrappedAppDelegate())
            delegate->updateCachedUserShortcuts();
    });

    AlertHooks alerts;
    alerts.toastPresenter = []() -> ToastPresenter * {
        AppDelegate *delegate = AppDelegate::shared();
        return delegate ? delegate->m_toastCenter.get() : nullptr;
    };
    alerts.lastKnownErrorLocalizedDescription = [] { return AppState::shared().lastKnownErrorLocalizedDescription(); };
    alerts.setLastKnownErrorLocalizedDescription = [](const QString &text) {
        AppState::shared().setLastKnownErrorLocalizedDescription(text);
    };
    alerts.activateApplication = [this] { activateApplication(); };
    alerts.logOut = [this] { m_services.account->logOut(); };
    // The sound player is opened on the first sound, not at start-up.
    alerts.soundEnabled = [] { return SoundHelper::shared().soundEnabled(); };
    alerts.playSystemSound = [](const QString &soundName) { SoundHelper::shared().playSound(soundName); };
    AppHelpers::installAlertHooks(std::move(alerts));
    installRecordingDurationReader(&MediaFile::duration);

    // A store that had to be moved aside is told to the user once, after start-up has built the toasts.
    PersistenceController::setStoreProblemHandler([](const QString &message) {
        QTimer::singleShot(0, qApp, [message] {
            ODLToastRequest request;
            request.messageText = message;
            request.warningLevel = ODLToastViewWarningLevel::warning;
            AppHelpers::showODLToast(request);
        });
    });

    // Settings that could not be read were kept aside at start: said once, like the store's.
    if (const auto keptAs = UserDefaults::standard().damagedFileKeptAs()) {
        const QString message =
            localized("Ordella could not read its settings and started from the default settings. The old file was "
                      "kept as \"%1\".",
                      "Shown once when the settings file could not be read")
                .arg(*keptAs);
        QTimer::singleShot(0, qApp, [message] {
            ODLToastRequest request;
            request.messageText = message;
            request.warningLevel = ODLToastViewWarningLevel::warning;
            AppHelpers::showODLToast(request);
        });
    }

    // Keep the facilities already in place (the desktop's own, or a test's).
    SystemServices system;
    system.windowSystem = AppHelpers::windowSystem();
    system.keyChordPoster = AppHelpers::keyChordPoster();
    system.runningApplications = AppHelpers::runningApplications();
    system.fileRevealer = AppHelpers::fileRevealer();
    system.openSettings = [] {
        AppDelegate *delegate = AppDelegate::shared();
        if (delegate && delegate->m_menu->actionHandler)
            delegate->m_menu->actionHandler(MenuOption::of(MenuOption::Kind::settings));
    };
    system.keysSet = [this] { return m_services.hotKeys->keysSet(); };
    AppHelpers::installSystemServices(std::move(system));

    InputHooks input = InputServices::inputHooks();
    input.cachedUserShortcuts = [] {
        AppDelegate *delegate = AppDelegate::shared();
        return delegate ? delegate->cachedUserShortcuts() : std::vector<std::shared_ptr<UserShortcut>>{};
    };
    input.setCurrentlyActiveUserShortcut = [](const std::shared_ptr<UserShortcut> &row) {
        AppState::shared().setCurrentlyActiveUserShortcut(row);
    };
    input.accessibilityWarningActive = [this] {
        return m_services.usability->isWarningActive(UsabilityServices::Warning::accessibility);
    };
    input.checkUsability = [this] { m_services.usability->checkUsability(); };
    input.isAccessibilityEnabled = [] { return AppPermissionHelper::isAccesibiltyEnabled(false); };
    // Dock items and the floating button's session shortcuts see the AI items through these.
    input.aiItemIds = [this] { return m_services.aiItems->aiItemIds(); };
    input.titleForAIItem = [this](const QString &itemId) { return m_services.aiItems->titleForAIItem(itemId); };
    InputServices::installInputHooks(std::move(input));

    AudioHooks &audio = AudioHooks::shared();
    audio.returnToIdle = [this] { setupMenuWithMainMenu(); };
    audio.appStatus = [this] { return appStatus(); };
    audio.isDictationRecording = [this] { return appStatus() == AppActivity::recording; };

    auto probe = std::shared_ptr<AccessibilityProbe>(AccessibilityProbe::create());
    AppPermissionHelper::installProbes(AppPermissionHelper::Probes{
        [probe] { return probe->canPostEvents(); },
        [probe] { return probe->canObserveInput(); },
        [this] { return m_services.microphone->microphoneAuthorization(); },
        [this] { return m_services.microphone->hasMonitorSource(); },
    });
    AppPermissionHelper::installHooks(AppPermissionHelper::Hooks{
        [this](bool userTriggered) { m_services.hotKeys->registerEventTap(userTriggered); },
        [this] { m_services.usability->checkUsability(); },
        [this] { m_services.usability->ensurePreferencesBridge(); },
        [] {
            AppDelegate *delegate = AppDelegate::shared();
            if (delegate)
                delegate->setDidRequestMicPermissions(true);
            return delegate != nullptr;
        },
    });
}

void AppDelegate::applicationDidFinishLaunching()
{
    if (m_launched)
        return;
    m_launched = true;
    auto step = [this](int number, const QString &what) {
        log(QStringLiteral("applicationDidFinishLaunching() - ") + QString::number(number) + QStringLiteral(". ") +
            what);
    };
    // 1.
    g_shared = this;
    step(1, QStringLiteral("AppDelegate.shared set"));
    // 2.-3. Shortcut managers: migrations, default set, hot keys.
    step(2, QStringLiteral("keyboard shortcut manager setup"));
    m_services.hotKeys->setupKeyboardShortcutManager();
    step(3, QStringLiteral("mouse shortcut manager taken"));
    m_services.hotKeys->takeMouseShortcutManager();
    // 4.-5. Nothing to prune on Linux; the helpers log that.
    step(4, QStringLiteral("main menu pruned"));
    AppHelpers::removeUnwantedMenuItems();
    step(5, QStringLiteral("language override removed"));
    AppHelpers::removeAppleLanguagesOverride();
    // 6. Registry entries of shortcuts that no longer exist.
    step(6, QStringLiteral("stale global shortcuts reset"));
    m_services.hotKeys->cleanupShortcutsByUserDefaults();
    // 7. Network path.
    // The monitor loads with the network stack, well after the launch; one cheap look as soon as the tray
    // icon is shown tells a first dictation whether the network is down, without the system bus's
    // connection holding the icon back. Until it answers, and when nothing can tell, the network counts as
    // available.
    step(7, QStringLiteral("network state requested, network monitor deferred until the network stack starts"));
    m_afterTrayIcon.insert(m_afterTrayIcon.begin(), [this] { takeFirstNetworkReading(); });
    m_networkStart.insert(m_networkStart.begin(), [this] { startNetworkMonitor(); });
    // 8.
    step(8, QStringLiteral("key set refreshed"));
    m_services.hotKeys->updateKeysSetFromUserShortcuts();
    // Before the key set is filled the check could never find the colliding key. It reads the name of
    // every running process, which the tray icon need not wait for.
    runAfterLaunch([] { UsabilityHelper::checkForIncompatibilities(); });
    // 9. Overlay panels.
    step(9, QStringLiteral("overlay panels built"));
    m_services.overlays->buildOverlayPanels();
    // 10.-11. The recording callback and the status menu's handler.
    step(10, QStringLiteral("recording callback wired"));
    m_services.hotKeys->setRecordingCallback([this](bool start, ShortcutAction action,
                                                    const std::optional<QString> &itemId,
                                                    const std::shared_ptr<UserShortcut> &shortcut) {
        onRecordingShortcut(start, action, itemId, shortcut);
    });
    step(11, QStringLiteral("status menu handler wired"));
    setupMenuActionHandling();
    // 12. Idle, then the tray icon with its menu.
    step(12, QStringLiteral("status item created"));
    setupMenuWithMainMenu();
    createStatusItem();
    // 13. History clean-up, once the launch is over (it reads and may delete history rows and files).
    step(13, QStringLiteral("history clean-up"));
    runAfterLaunch([] { MaintenanceManager::shared(); });
    // 14.-15. Transcription servers, not awaited.
    step(14, QStringLiteral("balancing manager taken"));
    m_services.transcription->takeBalancingManager();
    QTimer::singleShot(0, this, [this] {
        m_services.transcription->initializeBalancingIfNeeded(
            QStringLiteral("AppDelegate.applicationDidFinishLaunching()"), false);
    });
    // 16. The main window on its main tab: built and shown as soon as the tray icon is in place, so that
    // building it does not hold the icon back.
    step(16, QStringLiteral("main window opened"));
    m_afterTrayIcon.push_back([] { AppHelpers::callOpenSettingsAction(); });
    // 17.
    step(17, QStringLiteral("software updater started"));
    m_updater->startUpdater();
    // 18. Taskbar entry, activation and the floating button, after this step.
    // Like the main window, once the tray icon is in place, and after the window is shown so that it is
    // the window brought to the front.
    step(18, QStringLiteral("dock icon and floating button"));
    m_afterTrayIcon.push_back([this] {
        QTimer::singleShot(0, this, [this] {
            applyDockIconVisibility(UserDefaults::standard().boolValue(QStringLiteral("appShowDockIcon")));
            activateApplication();
            if (UserDefaults::standard().boolValue(QStringLiteral("floatingButtonActivation")))
                showAirButton();
        });
    });
    // 19. Screen changes and wake-ups (logind's, through the audio subsystem's sleep watch).
    step(19, QStringLiteral("screen observers installed"));
    auto screensChanged = [this](const QString &what) {
        log(QStringLiteral("AppDelegate.handleScreenParametersChanged() - received: ") + what);
        m_services.overlays->handleScreenParametersChanged();
        if (UserDefaults::standard().boolValue(QStringLiteral("floatingButtonActivation")) &&
            appStatus() == AppActivity::idle)
            showAirButton();
    };
    auto watchScreen = [this, screensChanged](QScreen *screen) {
        connect(screen, &QScreen::geometryChanged, this,
                [screensChanged] { screensChanged(QStringLiteral("screenGeometryChanged")); });
    };
    for (QScreen *screen : QGuiApplication::screens())
        watchScreen(screen);
    connect(qApp, &QGuiApplication::screenAdded, this, [screensChanged, watchScreen](QScreen *screen) {
        watchScreen(screen);
        screensChanged(QStringLiteral("screenAdded"));
    });
    connect(qApp, &QGuiApplication::screenRemoved, this,
            [screensChanged] { screensChanged(QStringLiteral("screenRemoved")); });
    m_services.microphone->watchForWake(this, [this] {
        log(QStringLiteral("AppDelegate.handleSystemWake() - received: didWake"));
        m_services.overlays->handleSystemWake();
        if (UserDefaults::standard().boolValue(QStringLiteral("floatingButtonActivation")) &&
            appStatus() == AppActivity::idle)
            QTimer::singleShot(200, this, [this] { showAirButton(); });
    });
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            applicationDidBecomeActive();
    });
    connect(qApp, &QCoreApplication::aboutToQuit, this, &AppDelegate::applicationWillTerminate);
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager &) { sessionEnding(); });
    // 20.
    // Its system bus connection waits until the tray icon is shown.
    step(20, QStringLiteral("power source monitor started"));
    m_afterTrayIcon.push_back([] { PowerSourceMonitor::shared().startMonitoring(); });

    // The work the first seconds do not need runs once the tray icon is shown.
    whenTrayIconShown([this] {
        for (auto &work : std::exchange(m_afterTrayIcon, {}))
            work();
        QTimer::singleShot(kAfterLaunchDelay, this, [this] {
            for (auto &work : std::exchange(m_afterLaunch, {}))
                work();
        });
        QTimer::singleShot(networkStartDelay(), this, [this] {
            for (auto &work : std::exchange(m_networkStart, {}))
                work();
        });
    });
}

void AppDelegate::runAfterLaunch(std::function<void()> work)
{
    m_afterLaunch.push_back(std::move(work));
}

void AppDelegate::whenTrayIconShown(std::function<void()> then)
{
    // The icon counts as shown once the tray has embedded it (it has a place on the screen); without
    // a tray, or when the tray never answers, the work runs anyway.
    auto *poll = new QTimer(this);
    poll->setInterval(kTrayIconPollInterval);
    const QDeadlineTimer limit(kTrayIconWaitLimit);
    auto run = [this, poll, limit, then = std::move(then)] {
        const bool shown = m_statusItem && m_statusItem->geometry().isValid() && m_statusItem->geometry().width() > 0;
        if (!shown && QSystemTrayIcon::isSystemTrayAvailable() && !limit.hasExpired())
            return;
        poll->stop();
        poll->deleteLater();
        then();
    };
    connect(poll, &QTimer::timeout, this, run);
    poll->start();
}

bool AppDelegate::applicationShouldHandleReopen(bool hasVisibleWindows)
{
    log(QStringLiteral("applicationShouldHandleReopen() - hasVisibleWindows: ") + boolText(hasVisibleWindows));
    const ContentViewTab tab = AppState::shared().selectedContentViewTab();
    QTimer::singleShot(0, this, [this, tab] { showMainWindow(tab); });
    return !m_mainWindow;
}

void AppDelegate::applicationDidBecomeActive()
{
    QTimer::singleShot(0, this, [this] {
        log(QStringLiteral("applicationDidBecomeActive() - appFinishedLaunching: ") + boolText(true));
    });
}

void AppDelegate::requestQuit(const QString &reason)
{
    if (m_quitRequested)
        return;
    m_quitRequested = true;
    log(QStringLiteral("requestQuit() - quitting, asked by ") + reason);
    if (!m_dictation.prepareToQuit) {
        QCoreApplication::quit();
        return;
    }
    // A recorder that never answers does not keep the application alive.
    QTimer::singleShot(kQuitGrace, qApp, [] { QCoreApplication::quit(); });
    m_dictation.prepareToQuit([] { QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); }); });
}

void AppDelegate::sessionEnding()
{
    log(QStringLiteral("sessionEnding() - the desktop session ends"));
    if (m_dictation.prepareToQuit)
        m_dictation.prepareToQuit([] {});
}

void AppDelegate::applicationWillTerminate()
{
    log(QStringLiteral("applicationShouldTerminate() - sender: ") + QStringLiteral("QCoreApplication"));
    log(QStringLiteral("applicationWillTerminate() - aNotification: ") + QStringLiteral("aboutToQuit"));
    m_services.overlays->removeOverlay(false, false);
}

// ---- dictation ----

void AppDelegate::setDictationHooks(DictationHooks hooks)
{
    m_dictation = std::move(hooks);
}

AppActivity AppDelegate::appStatus() const
{
    return m_dictation.appStatus ? m_dictation.appStatus() : m_appStatus;
}

void AppDelegate::setAppStatus(AppActivity status)
{
    if (m_appStatus == status)
        return;
    m_appStatus = status;
    emit appStatusChanged(status);
}

// The dictation flow owns the state transitions; before it is installed (and after it is gone) there is
// nothing to record, process or cancel.

bool AppDelegate::isContinuousSpeechActive() const
{
    return m_dictation.isContinuousSpeechActive && m_dictation.isContinuousSpeechActive();
}

void AppDelegate::stopContinuousSpeech()
{
    if (m_dictation.stopContinuousSpeech)
        m_dictation.stopContinuousSpeech();
}

void AppDelegate::setupMenuWithMainMenu()
{
    if (m_dictation.setupMenuWithMainMenu)
        m_dictation.setupMenuWithMainMenu();
}

void AppDelegate::returnToIdleAfter(const std::optional<QUuid> &runId)
{
    if (m_dictation.returnToIdleAfter)
        m_dictation.returnToIdleAfter(runId);
}

void AppDelegate::setupMenuWithRecording(AppActivity activity)
{
    if (m_dictation.setupMenuWithRecording)
        m_dictation.setupMenuWithRecording(activity);
}

void AppDelegate::setupMenuWithTranslation()
{
    if (m_dictation.setupMenuWithTranslation)
        m_dictation.setupMenuWithTranslation();
}

void AppDelegate::performPastingOnMainThread(const QString &text, std::function<void(bool)> completion,
                                             const std::optional<QUuid> &runId)
{
    if (m_dictation.performPastingOnMainThread)
        m_dictation.performPastingOnMainThread(text, std::move(completion), runId);
    else if (completion)
        completion(false);
}

void AppDelegate::cancelRecordingAndProcessing()
{
    if (m_dictation.takeCancel)
        m_dictation.takeCancel()();
}

void AppDelegate::callCancelRecordingAndProcessing()
{
    if (m_dictation.takeCancel)
        QTimer::singleShot(0, this, m_dictation.takeCancel());
}

void AppDelegate::onRecordingShortcut(bool start, ShortcutAction action, const std::optional<QString> &itemId,
                                      const std::shared_ptr<UserShortcut> &shortcut)
{
    if (m_dictation.onRecordingShortcut)
        m_dictation.onRecordingShortcut(start, action, itemId, shortcut);
}

// ---- status item and menus ----

void AppDelegate::setStatusImage(const QString &imageName)
{
    m_statusImageName = imageName;
    if (m_statusItem)
        m_statusItem->setIcon(StatusImages::image(imageName));
}

QSystemTrayIcon *AppDelegate::statusItem() const
{
    return m_statusItem.get();
}

QMenu *AppDelegate::dockMenu() const
{
    return m_dockSubmenu.get();
}

void AppDelegate::showStatusIcon()
{
    if (m_statusItem)
        return;
    // The icon first: the tray docks it as soon as it hears of it, while the launch goes on; its menus
    // are attached at the launch's status-item step, long before anyone can click it.
    m_statusItem = std::make_unique<QSystemTrayIcon>();
    m_statusItem->setToolTip(AppConstants::appName());
    setStatusImage(m_statusImageName.isEmpty() ? QLatin1String(StatusImages::kIdle) : m_statusImageName);
    m_statusItem->show();
    // Otherwise the dock request would wait for the launch to leave the event loop idle.
    DisplayQueue::flush();
    // Every window and dialog shows the application's own icon. Set once the dock request is out: every
    // window created gets the icon drawn at each size, and the tray's window need not wait for that.
    QApplication::setWindowIcon(AppIcon::icon());
}

void AppDelegate::createStatusItem()
{
    showStatusIcon();
    m_dockSubmenu = std::make_unique<QMenu>(QStringLiteral(u"\U0001F4CC ") + localized("Taskbar"));
    m_dockMenu = new DockMenu(*m_services.hotKeys,
                              DockMenu::Host{
                                  []() -> std::optional<AppActivity> {
                                      if (AppDelegate *delegate = AppDelegate::shared())
                                          return delegate->appStatus();
                                      return std::nullopt;
                                  },
                                  [this] { return userShortcutsByOrder(); },
                                  [this] { return m_showsDockIcon; },
                                  [this] { callCancelRecordingAndProcessing(); },
                                  [this](const QString &uri) { executeShortcutAction(uri); },
                                  [this] { toggleDockIconVisibility(); },
                              },
                              this);
    m_dockMenu->attach(m_dockSubmenu.get());

    m_statusItem->setContextMenu(m_menu.get());
    m_menu->awakeFromNib();
    m_menu->setDockSubmenu(m_dockSubmenu.get());
    // A left click opens the same menu as the right click.
    connect(m_statusItem.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            m_menu->popup(QCursor::pos());
    });
    log(QStringLiteral("AppDelegate.createStatusItem() - tray icon shown, system tray available: ") +
        boolText(QSystemTrayIcon::isSystemTrayAvailable()));
}

void AppDelegate::setupMenuActionHandling()
{
    m_menu->actionHandler = [this](const MenuOption &option) { handleMenuOption(option); };
}

void AppDelegate::handleMenuOption(const MenuOption &option)
{
    if (const auto tab = tabFor(option.kind)) {
        QTimer::singleShot(0, this, [this, tab] { showMainWindow(*tab); });
        return;
    }
    switch (option.kind) {
    case MenuOption::Kind::chooseMic:
        return;
    case MenuOption::Kind::help:
        openHelp();
        return;
    case MenuOption::Kind::quit:
        log(QStringLiteral("setupMenuActionHandling() - .quit, calling NSApp.terminate(nil)"));
        m_userPressedQuit = true;
        requestQuit(QStringLiteral("the menu"));
        return;
    case MenuOption::Kind::changeMic:
        if (option.mic) {
            const MicDevice device = *option.mic;
            log(QStringLiteral("setupMenuActionHandling() - .changeMic : ") + device.name);
            QTimer::singleShot(0, this, [this, device] { m_services.microphone->setSystemDefaultInputDevice(device); });
        }
        return;
    case MenuOption::Kind::cancel:
        log(QStringLiteral("setupMenuActionHandling() - user pressed Cancel"));
        switch (appStatus()) {
        case AppActivity::idle:
            log(QStringLiteral("setupmenuActionHandling() - .idle, ignoring Cancel action"));
            return;
        case AppActivity::recording:
        case AppActivity::processing:
            log(appStatus() == AppActivity::recording
                    ? QStringLiteral("setupmenuActionHandling() - .recording, will stop recording")
                    : QStringLiteral("setupmenuActionHandling() - .processing, will stop processing"));
            callCancelRecordingAndProcessing();
            setupMenuWithMainMenu();
            return;
        case AppActivity::filesMenuViewRecording:
            return;
        case AppActivity::continuousSpeechActive:
            log(QStringLiteral("setupmenuActionHandling() - .continuousSpeechActive, will stop continuous speech"));
            stopContinuousSpeech();
            setupMenuWithMainMenu();
            return;
        }
        return;
    default:
        return;
    }
}

void AppDelegate::openHelp()
{
    log(QStringLiteral("openHelp() - ") + AppConstants::websiteURL().toString());
    ProductHelp::openWebsite(AppConstants::websiteURL(),
                             [](const QUrl &url) { return QDesktopServices::openUrl(url); });
}

// ---- windows ----

MainWindow *AppDelegate::mainWindow() const
{
    return m_mainWindow.get();
}

void AppDelegate::createMainWindow()
{
    if (m_mainWindow)
        return;
    auto window = std::make_unique<MainWindow>(AppState::shared().selectedContentViewTab());
    ContentView *content = window->contentView();
    connect(content, &ContentView::localSelectedTabChanged, this,
            [](ContentViewTab tab) { AppState::shared().setSelectedContentViewTab(tab); });
    connect(&AppState::shared(), &AppState::selectedContentViewTabChanged, content,
            [content](ContentViewTab tab) { content->setSelectedTab(tab); });
    connect(content, &ContentView::hoveringChanged, this,
            [](bool hovering) { AppState::shared().setUserIsHoveringContentView(hovering); });
    connect(content, &ContentView::checkForUpdateRequested, this, &AppDelegate::checkForUpdate);
    if (QWidget *mainTab = m_services.settingsPanes->createMainTabView(m_services.account->createLoginView()))
        content->setPane(ContentViewTab::main, mainTab);
    // The other panes are built when their tab is first shown, which keeps launch light.
    content->setPaneFactory(ContentViewTab::settings,
                            [this] { return m_services.settingsPanes->createSettingsView(); });
    content->setPaneFactory(ContentViewTab::floatingrecord,
                            [this] { return m_services.settingsPanes->createFloatingRecordSettingsView(); });
    content->setPaneFactory(ContentViewTab::substitutions, [this] { return new SubstitutionsView(*m_viewContext); });
    content->setPaneFactory(ContentViewTab::files, [this] { return m_services.transcription->createFilesMenuView(); });
    content->setPaneFactory(ContentViewTab::ai, [this] { return m_services.aiItems->createAIPane(); });
    MainWindowPanes::installHistoryAndAbout(*content, *this);
    // What those panes keep true of the store and settings is needed from launch on, not from their first showing.
    SubstitutionsModel::addDefaultSubstitutionsIfNeeded(*m_viewContext);
    m_services.aiItems->prepareAIPane();
    if (!m_tutorialViewFactory)
        setTutorialViewFactory(
            [this](UserTutorialItem item) { return MainWindowPanes::makeTutorialView(item, *this); });
    m_services.usability->attachToContentView(*content);
    QStringList rows;
    for (const ContentViewTab tab : ContentViewTabTitles::sidebarTabs())
        rows.append(ContentViewTabTitles::title(tab));
    log(QStringLiteral("AppDelegate.createMainWindow() - sidebar: ") + rows.join(QStringLiteral(", ")));
    // Ctrl+? as most desktops write it. One sequence only: the key event of Ctrl+Shift+/ matches both
    // Ctrl+? and Ctrl+Shift+/, and an action holding both found its shortcut ambiguous and did nothing.
    auto *help = new QAction(window.get());
    help->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Question));
    help->setShortcutContext(Qt::WindowShortcut);
    connect(help, &QAction::triggered, this, &AppDelegate::openHelp);
    window->addAction(help);
    m_keyMonitor->watch(window.get());
    window->installEventFilter(this);
    m_mainWindow = std::move(window);
    windowAccessor(m_mainWindow.get());
}

void AppDelegate::windowAccessor(MainWindow *window)
{
    QString title = AppConstants::appNameWithVersion();
    title.remove(QStringLiteral("Qiv"));
    window->setWindowTitle(title);
}

void AppDelegate::showMainWindow(ContentViewTab tab)
{
    // Built when first shown.
    createMainWindow();
    AppState::shared().setSelectedContentViewTab(tab);
    if (tab == ContentViewTab::history)
        emit historyScrollToTopRequested();
    restoreAndShowWindow(m_mainWindow.get());
}

void AppDelegate::restoreAndShowWindow(QWidget *window)
{
    if (!window) {
        writeLog(LogLevel::warning, QStringLiteral("restoreAndShowWindow() - window is nil"));
        return;
    }
    QPointer<QWidget> target(window);
    auto bringForward = [this, target] {
        if (!target)
            return;
        capturePreviouslyActiveAppIfNeeded();
        target->show();
        target->raise();
        target->activateWindow();
        if (target == m_mainWindow.get())
            emit mainWindowShown();
        activateApplication();
    };
    if (window->isMinimized()) {
        window->showNormal();
        QTimer::singleShot(100, this, bringForward);
        return;
    }
    bringForward();
}

void AppDelegate::activateApplication()
{
    // Ask the window manager on the user's behalf: a plain activation request may be refused by
    // focus-stealing prevention when another application is in front.
    QWidget *window = m_mainWindow && m_mainWindow->isVisible() ? m_mainWindow.get() : nullptr;
    if (!window && m_tutorialWindow && m_tutorialWindow->isVisible())
        window = m_tutorialWindow;
    if (!window)
        return;
    if (const auto windowSystem = AppHelpers::windowSystem(); windowSystem && windowSystem->isAvailable())
        windowSystem->activateWindow(WindowSystem::WindowId(window->winId()));
}

void AppDelegate::setTutorialViewFactory(std::function<QWidget *(UserTutorialItem)> factory)
{
    m_tutorialViewFactory = std::move(factory);
}

QWidget *AppDelegate::tutorialWindow() const
{
    return m_tutorialWindow;
}

void AppDelegate::openTutorialFor(UserTutorialItem item)
{
    using Warning = UsabilityServices::Warning;
    const Warning warning = item == UserTutorialItem::accessibility ? Warning::accessibility
                            : item == UserTutorialItem::microphone  ? Warning::microphone
                                                                    : Warning::screenCapture;
    // No system prompt asks for the microphone here: the request looks at the sound server again,
    // and when it still offers no input the window explains what is missing.
    if (item == UserTutorialItem::microphone)
        m_services.usability->requestMicrophoneAccess();
    if (!m_services.usability->isWarningActive(warning)) {
        writeLog(LogLevel::warning, QStringLiteral("openTutorialFor() - ") + usageDescription(item) +
                                        QStringLiteral(" is not in activeWarnings, skipping!"));
        return;
    }
    activateApplication();
    closeTutorialWindow();
    auto *window = new QWidget(nullptr, Qt::Window); // deletes itself on close
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setObjectName(QStringLiteral("tutorial-window"));
    window->setWindowTitle(m_tutorialControllerWindowTitle);
    auto *layout = new QVBoxLayout(window);
    QWidget *content = m_tutorialViewFactory ? m_tutorialViewFactory(item) : nullptr;
    if (!content) {
        auto *label = new QLabel(usageDescription(item));
        label->setWordWrap(true);
        label->setMargin(24);
        content = label;
    }
    layout->addWidget(content);
    if (const auto frame = UserDefaults::standard().rect(QStringLiteral("tutorialViewFrame")))
        window->setGeometry(frame->toRect());
    m_keyMonitor->watch(window);
    m_tutorialWindow = window;
    window->show();
    window->raise();
    window->activateWindow();
}

void AppDelegate::closeTutorialWindow()
{
    if (m_tutorialWindow)
        m_tutorialWindow->close();
    m_tutorialWindow.clear();
}

void AppDelegate::handleWindowClose(QWidget *window)
{
    if (!window || !AppHelpers::screenContainingMouse()) {
        writeLog(LogLevel::warning,
                 QStringLiteral(
                     "handleWindowClose() - unable to get screen with mouse or window information, frame not saved"));
        return;
    }
    const QRectF frame = window->geometry();
    const QString title = window->windowTitle();
    if (title == m_tutorialControllerWindowTitle) {
        log(QStringLiteral("handleWindowClose() - saving Tutorial window frame as ") + frameText(frame));
        UserDefaults::standard().setRect(QStringLiteral("tutorialViewFrame"), frame);
        m_tutorialWindow.clear();
    } else if (title == m_intelligenceResultsControllerWindowTitle) {
        log(QStringLiteral("handleWindowClose() - saving IntelligenceResults window frame as ") + frameText(frame));
        UserDefaults::standard().setRect(QStringLiteral("intelligenceResultsViewFrame"), frame);
    } else {
        log(QStringLiteral("handleWindowClose() - unknown window title ") + title +
            QStringLiteral(", frame not saved (this is not an error and only indicates we are not persisting window "
                           "frames for this window type)"));
    }
}

void AppDelegate::removeODLToast()
{
    m_toastCenter->removeODLToast();
}

void AppDelegate::keyDown(QWidget *window)
{
    writeLog(LogLevel::debug, QStringLiteral("AppDelegate.keyDown() - escape pressed"));
    if (m_mainWindow && window == m_mainWindow.get()) {
        writeLog(LogLevel::debug, QStringLiteral("AppDelegate.keyDown() - closing mainWindow"));
        m_mainWindow->close();
    } else if (m_tutorialWindow && window == m_tutorialWindow) {
        writeLog(LogLevel::debug, QStringLiteral("AppDelegate.keyDown() - closing tutorialViewController window"));
        m_tutorialWindow->close();
    } else {
        writeLog(LogLevel::debug, QStringLiteral("AppDelegate.keyDown() - no window to close"));
    }
    QTimer::singleShot(0, this, &AppDelegate::restoreFocusToPreviouslyActiveApp);
}

void AppDelegate::capturePreviouslyActiveAppIfNeeded()
{
    AppHelpers::rememberFrontmostWindow();
}

void AppDelegate::restoreFocusToPreviouslyActiveApp()
{
    const auto remembered = AppHelpers::rememberedWindow();
    const auto windowSystem = AppHelpers::windowSystem();
    if (!remembered || !windowSystem) {
        writeLog(LogLevel::warning, QStringLiteral("restoreFocusToPreviouslyActiveApp() - no previouslyActiveApp"));
        return;
    }
    windowSystem->activateWindow(*remembered);
    AppHelpers::forgetRememberedWindow();
}

void AppDelegate::showAirButton()
{
    QTimer::singleShot(0, this, [this] { m_services.overlays->showAirButton(); });
}

// ---- shortcuts ----

void AppDelegate::updateCachedUserShortcuts()
{
    auto rows = m_viewContext->fetch<UserShortcut>();
    if (auto *list = std::get_if<std::vector<std::shared_ptr<UserShortcut>>>(&rows))
        m_cachedUserShortcuts = std::move(*list);
    else
        m_cachedUserShortcuts.clear();
    log(QStringLiteral("updateCachedUserShortcuts() - successfully updated ") +
        QString::number(m_cachedUserShortcuts.size()) + QStringLiteral(" cachedUserShortcuts"));
}

std::optional<std::vector<std::shared_ptr<UserShortcut>>> AppDelegate::userShortcutsByOrder() const
{
    FetchRequest request = UserShortcut::fetchRequest();
    request.sortDescriptors = {SortDescriptor{QStringLiteral("order"), true},
                               SortDescriptor{QStringLiteral("timestamp"), true}};
    auto rows = m_viewContext->fetch<UserShortcut>(request);
    if (auto *list = std::get_if<std::vector<std::shared_ptr<UserShortcut>>>(&rows))
        return *list;
    return std::nullopt;
}

// ---- Dock menu ----

void AppDelegate::executeShortcutAction(const QString &objectUri)
{
    const auto rows = userShortcutsByOrder();
    std::shared_ptr<UserShortcut> match;
    for (const auto &row : rows.value_or(std::vector<std::shared_ptr<UserShortcut>>{})) {
        if (row && row->objectID().uriRepresentation() == objectUri)
            match = row;
    }
    if (!match) {
        writeLog(LogLevel::warning,
                 QStringLiteral("executeShortcutAction() - could not get an NSManagedObjectID for String: ") +
                     objectUri);
        return;
    }
    log(QStringLiteral("executeShortcutAction() - objectID: ") + objectUri);
    m_services.hotKeys->runKeyDownAction(match);
}

void AppDelegate::toggleDockIconVisibility()
{
    const bool wasShown = m_showsDockIcon;
    applyDockIconVisibility(!wasShown);
    UserDefaults::standard().setValue(QStringLiteral("appShowDockIcon"), !wasShown);
    if (wasShown) {
        // Without a taskbar entry the window must stay reachable.
        QTimer::singleShot(0, this, [this] { showMainWindow(ContentViewTab::settings); });
    }
}

bool AppDelegate::eventFilter(QObject *watched, QEvent *event)
{
    // The window manager forgets the taskbar state when a window is mapped again.
    if (event->type() == QEvent::Show && m_mainWindow && watched == m_mainWindow.get()) {
        QTimer::singleShot(0, this, [this] { applyDockIconVisibility(m_showsDockIcon); });
    }
    return QObject::eventFilter(watched, event);
}

void AppDelegate::applyDockIconVisibility(bool shown)
{
    m_showsDockIcon = shown;
    if (m_mainWindow && m_mainWindow->isVisible() && m_taskbarEntry)
        m_taskbarEntry->setShownInTaskbar(std::uintptr_t(m_mainWindow->winId()), shown);
}

// ---- updates ----

void AppDelegate::checkForUpdatesInBackground()
{
    createUpdater();
    if (m_updater->sessionInProgress())
        return;
    m_updater->checkForUpdatesInBackground();
}

void AppDelegate::createUpdater()
{
    if (!m_updater) {
        m_updaterDelegate = new UpdaterDelegate({}, this);
        m_updater = new SoftwareUpdater(SoftwareUpdater::defaultFeedUrl(), AppConstants::appVersion(),
                                        *m_updaterDelegate, this);
        m_updaterDelegate->setUpdater(m_updater);
        UpdaterDelegate::Host host;
        host.appStatus = []() -> std::optional<AppActivity> {
            if (AppDelegate *delegate = AppDelegate::shared())
                return delegate->appStatus();
            return std::nullopt;
        };
        host.tutorialWindowIsKey = [this] { return m_tutorialWindow && m_tutorialWindow->isActiveWindow(); };
        host.checkForUpdatesInBackground = [] {
            if (AppDelegate *delegate = AppDelegate::unwrappedAppDelegate())
                delegate->checkForUpdatesInBackground();
        };
        host.showToast = [](const QString &message) {
            ODLToastRequest request;
            request.messageText = message;
            request.tapAction = [] {};
            request.tapActionText = AppConstants::localizedClickToDismiss();
            request.warningLevel = ODLToastViewWarningLevel::message;
            AppHelpers::showODLToast(request);
        };
        m_updaterDelegate->setHost(std::move(host));
    }
}

void AppDelegate::checkForUpdate()
{
    if (!AppState::shared().internetAvailable()) {
        writeLog(LogLevel::error, QStringLiteral("checkForUpdate() - error: networkError"));
        return;
    }
    m_updaterDelegate->setUserDidClickCheckForUpdateButton(true);
    m_updaterDelegate->reloadUpdateDialog();
}

// ---- network path ----

void AppDelegate::setNetworkReachability(std::unique_ptr<NetworkReachability> reachability)
{
    m_networkReachability = std::move(reachability);
}

NetworkReachability &AppDelegate::networkReachability()
{
    if (!m_networkReachability)
        m_networkReachability = NetworkReachability::createDefault();
    return *m_networkReachability;
}

void AppDelegate::takeFirstNetworkReading()
{
    NetworkReachability &source = networkReachability();
    connect(
        &source, &NetworkReachability::readingTaken, this,
        [this](NetworkReachability::Reading reading) {
            // The monitor, once running, knows better than an answer that arrives after it.
            if (m_networkMonitorStarted)
                return;
            if (reading == NetworkReachability::Reading::unknown) {
                log(QStringLiteral("AppDelegate.takeFirstNetworkReading() - network state unknown, assuming online"));
                return;
            }
            const bool satisfied = reading == NetworkReachability::Reading::satisfied;
            log(QStringLiteral("AppDelegate.takeFirstNetworkReading() - network ") +
                (satisfied ? QStringLiteral("online") : QStringLiteral("offline")));
            onNetworkReachability(satisfied);
            // Launched before the network is up (a login's autostart): only the monitor sees it come back.
            if (!satisfied)
                startNetworkMonitor();
        },
        Qt::SingleShotConnection);
    source.readOnce();
}

void AppDelegate::startNetworkMonitor()
{
    if (std::exchange(m_networkMonitorStarted, true))
        return;
    NetworkReachability &source = networkReachability();
    if (!source.start()) {
        // Without a source (no NetworkManager) the network counts as available, whatever a first look said.
        log(QStringLiteral("AppDelegate.startNetworkMonitor() - no network information backend, assuming online"));
        AppState::shared().setInternetAvailable(true);
        return;
    }
    log(QStringLiteral("AppDelegate.startNetworkMonitor() - network monitor started"));
    connect(&source, &NetworkReachability::satisfiedChanged, this, &AppDelegate::onNetworkReachability);
    onNetworkReachability(source.isSatisfied());
}

void AppDelegate::onNetworkReachability(bool satisfied)
{
    if (!satisfied)
        writeLog(LogLevel::warning,
                 QStringLiteral("AppDelegate: Network path is not satisfied. (no internet connection)"));
    else if (!AppState::shared().internetAvailable())
        writeLog(LogLevel::info, QStringLiteral("AppDelegate: Network path is satisfied again."));
    AppState::shared().setInternetAvailable(satisfied);
}
