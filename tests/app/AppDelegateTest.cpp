/*
 * Drives AppDelegate through construction, launch, menus, windows, tutorials, the dock menu and
 * network monitoring, with its collaborators replaced by doubles from ShellTest::makeServices. The
 * doubles append each call they receive to a shared journal. Tests clear the journal, act, and
 * compare it with the expected sequence, while log lines gathered with ShellTest::logMessagesSince
 * give the order of launch steps. SetUp installs a FakeWindowSystem and resets the shared tab.
 * Each test builds its delegate with makeDelegate or launched, and installFlowDouble replaces the
 * dictation flow with hooks driven by flowStatus.
 */
#include "app/AppDelegate.h"
#include "app/AppMenuBar.h"
#include "app/AppState.h"
#include "app/LoginItemHelper.h"
#include "core/AppConstants.h"
#include "core/IntelligenceActionCategory.h"
#include "core/UserDefaults.h"
#include "core/alerts/AlertHooks.h"
#include "core/store/CdSaveContext.h"
#include "core/store/ManagedObjectContext.h"
#include "core/store/PersistenceController.h"
#include "core/store/Substitution.h"
#include "core/store/UserShortcut.h"
#include "core/system/AppStateRealtimeMirror.h"
#include "core/system/SystemServices.h"
#include "doubles/FakeNetworkReachability.h"
#include "doubles/FakeRunningApplications.h"
#include "doubles/FakeWindowSystem.h"
#include "input/InputHooks.h"
#include "ui/main/ContentView.h"
#include "ui/main/MainWindow.h"
#include "ui/main/SubstitutionsView.h"

#include "ShellTestSupport.h"

#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>
#include <gtest/gtest.h>

namespace {

void drainEvents()
{
    // Runs five passes of event processing, so work queued by handlers during one pass also runs
    // before the journal is read.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// The main window is built and shown once the tray icon is in place (at once without a tray).
bool mainWindowShown(const AppDelegate &delegate)
{
    // Waits up to 5 s for both conditions and returns false on timeout, leaving the assertion to
    // the caller.
    return QTest::qWaitFor([&] { return delegate.mainWindow() && delegate.mainWindow()->isVisible(); }, 5000);
}

class AppDelegateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A feed nobody answers: the start-up check fails at once and quietly.
        qputenv("ORDELLA_APPCAST_URL", "http://127.0.0.1:9/appcast.xml");
        windowSystem = std::make_shared<FakeWindowSystem>();
        SystemServices system;
        system.windowSystem = windowSystem;
        AppHelpers::installSystemServices(std::move(system));
        // AppState is a shared singleton, so the tab left by an earlier test is reset to main.
        AppState::shared().setSelectedContentViewTab(ContentViewTab::main);
    }

    AppDelegate &makeDelegate()
    {
        // The new delegate is constructed before the old one is released, so tests that need the
        // old one gone reset it first.
        delegate = std::make_unique<AppDelegate>(ShellTest::makeServices(journal, doubles));
        return *delegate;
    }

    AppDelegate &launched()
    {
        // Builds the delegate, runs the launch step and waits for the main window. It then drains
        // events so deferred launch work is done before the test acts.
        makeDelegate().applicationDidFinishLaunching();
        EXPECT_TRUE(mainWindowShown(*delegate));
        drainEvents();
        return *delegate;
    }

    // Records the dictation flow's entry points.
    void installFlowDouble()
    {
        // Must run after a delegate exists. appStatus and isContinuousSpeechActive read
        // flowStatus, so a test can change the state between calls.
        AppDelegate::DictationHooks hooks;
        hooks.appStatus = [this] { return flowStatus; };
        hooks.setupMenuWithMainMenu = [this] { journal->append(QStringLiteral("flow.setupMenuWithMainMenu")); };
        // takeCancel records itself and returns a closure that records flow.cancel when run. The
        // journal therefore shows separately when the cancel is taken and when it runs.
        hooks.takeCancel = [this] {
            journal->append(QStringLiteral("flow.takeCancel"));
            return std::function<void()>([this] { journal->append(QStringLiteral("flow.cancel")); });
        };
        hooks.isContinuousSpeechActive = [this] { return flowStatus == AppActivity::continuousSpeechActive; };
        hooks.stopContinuousSpeech = [this] { journal->append(QStringLiteral("flow.stopContinuousSpeech")); };
        delegate->setDictationHooks(std::move(hooks));
    }

    std::shared_ptr<UserShortcut> addRow(const QString &keys, ShortcutAction action, qint16 order)
    {
        // The row goes into the delegate's view context but is not saved here; the
        // cached-shortcuts test saves explicitly.
        auto row = delegate->viewContext()->insertNewObject<UserShortcut>();
        row->setUuid(QUuid::createUuid());
        row->setShortcutString(keys);
        row->setShortcutActionRawValue(rawValue(action));
        row->setOrder(order);
        row->setTimestamp(QDateTime::currentDateTime());
        return row;
    }

    // Shared with the doubles, which append one string per call they receive.
    ShellTest::Journal journal = std::make_shared<QStringList>();
    ShellTest::Doubles doubles;
    std::shared_ptr<FakeWindowSystem> windowSystem;
    std::unique_ptr<AppDelegate> delegate;
    AppActivity flowStatus = AppActivity::idle;
};

TEST_F(AppDelegateTest, ConstructsAndLaunchesInOrder)
{
    const qsizetype before = ShellTest::logMessages().size();
    makeDelegate();
    // shared() stays null until the launch sets it.
    EXPECT_EQ(AppDelegate::shared(), nullptr);
    EXPECT_EQ(delegate->mainWindow(), nullptr); // the constructor opens no window
    // The constructor's calls to the doubles, in order, with the refresh's argument as the code
    // writes it.
    const QStringList constructed{
        QStringLiteral("account.takeLoginPresenter"),
        QStringLiteral("transcription.createUploadManager"),
        QStringLiteral("transcription.createAccessibilityController"),
        QStringLiteral("hotKeys.takeEventTap"),
        QStringLiteral("account.refreshUserInfo(AppDekelegate.init())"),
    };
    EXPECT_EQ(*journal, constructed);

    // Cleared so the next comparison sees only the calls made during the launch call itself.
    journal->clear();
    delegate->applicationDidFinishLaunching();
    EXPECT_EQ(AppDelegate::shared(), delegate.get());
    const QStringList launchedSteps{
        QStringLiteral("hotKeys.setup"),
        QStringLiteral("hotKeys.takeMouseShortcutManager"),
        QStringLiteral("hotKeys.cleanup"),
        QStringLiteral("hotKeys.updateKeysSet"),
        QStringLiteral("overlays.build"),
        QStringLiteral("hotKeys.setRecordingCallback"),
        QStringLiteral("transcription.takeBalancingManager"),
    };
    EXPECT_EQ(*journal, launchedSteps);
    drainEvents();
    // After the launch step: the balancing start and the floating button (on by default).
    EXPECT_TRUE(journal->contains(
        QStringLiteral("transcription.initializeIfNeeded(AppDelegate.applicationDidFinishLaunching())")));
    // The floating button comes with the main window, once the tray icon is in place.
    EXPECT_TRUE(QTest::qWaitFor([&] { return journal->contains(QStringLiteral("overlays.showAirButton")); }, 5000));

    // The log shows the constructor, then the twenty launch steps in order.
    const QStringList lines = ShellTest::logMessagesSince(before);
    // The constructor's log line names the bundle identifier in quotes after an en dash, and steps
    // are searched for only after its index.
    const qsizetype init = lines.indexOf(QStringLiteral(u"AppDelegate.init() \u2013 initializing '") +
                                         AppConstants::bundleIdentifier() + u'\'');
    ASSERT_GE(init, 0);
    qsizetype previous = init;
    // The list skips 15, so that step's position is not checked. Every other step must appear
    // after the one before it; a missing step leaves at at -1, which fails the check.
    for (const int step : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16, 17, 18, 19, 20}) {
        // The trailing dot keeps step 1 from matching step 10: "- 1." is not a prefix of "- 10.".
        const QString prefix = QStringLiteral("applicationDidFinishLaunching() - ") + QString::number(step) + u'.';
        qsizetype at = -1;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (lines.at(i).startsWith(prefix)) {
                at = i;
                break;
            }
        }
        EXPECT_GT(at, previous) << "step " << step;
        previous = at;
    }
    EXPECT_TRUE(lines.contains(QStringLiteral("init() - loggingFolder   : ") + AppConstants::logsFolder()));

    // The main window is open on its main tab, titled with the name and version.
    ASSERT_TRUE(mainWindowShown(*delegate));
    EXPECT_TRUE(delegate->mainWindow()->isVisible());
    // The title is the application name with version, and the tray's context menu is the
    // delegate's own menu.
    EXPECT_EQ(delegate->mainWindow()->windowTitle(), AppConstants::appNameWithVersion());
    EXPECT_EQ(delegate->mainWindow()->contentView()->localSelectedTab(), ContentViewTab::main);
    EXPECT_EQ(delegate->statusImageName(), QStringLiteral("micro_status"));
    ASSERT_NE(delegate->statusItem(), nullptr);
    EXPECT_EQ(delegate->statusItem()->contextMenu(), &delegate->menu());
}

TEST_F(AppDelegateTest, FirstLaunchRegistersTheLoginItemOnce)
{
    // Without isFirstLaunch the constructor treats the run as a first launch: it writes the
    // autostart file, sets isFirstLaunch to false and sets isLoginItem to true.
    UserDefaults::standard().remove(QStringLiteral("isFirstLaunch"));
    QFile::remove(LoginItemHelper::autostartFilePath());
    makeDelegate();
    EXPECT_TRUE(QFile::exists(LoginItemHelper::autostartFilePath()));
    EXPECT_FALSE(UserDefaults::standard().boolValue(QStringLiteral("isFirstLaunch")));
    EXPECT_TRUE(UserDefaults::standard().boolValue(QStringLiteral("isLoginItem")));

    // The first delegate is released before the second is built. With isFirstLaunch now false, the
    // deleted autostart file is not written again.
    delegate.reset();
    QFile::remove(LoginItemHelper::autostartFilePath());
    makeDelegate();
    EXPECT_FALSE(QFile::exists(LoginItemHelper::autostartFilePath()));
}

TEST_F(AppDelegateTest, ReopenShowsTheMainWindowOnTheSelectedTab)
{
    makeDelegate();
    // Before launch there is no main window, and reopen returns true.
    EXPECT_TRUE(delegate->applicationShouldHandleReopen(false)); // no main window yet
    drainEvents();

    delegate.reset();
    launched();
    delegate->mainWindow()->close();
    AppState::shared().setSelectedContentViewTab(ContentViewTab::history);
    // A closed window is reopened on the tab AppState holds, history here, and reopen returns
    // false.
    EXPECT_FALSE(delegate->applicationShouldHandleReopen(false));
    drainEvents();
    EXPECT_TRUE(delegate->mainWindow()->isVisible());
    EXPECT_EQ(delegate->mainWindow()->contentView()->localSelectedTab(), ContentViewTab::history);
}

TEST_F(AppDelegateTest, MainTabShowsTheLoginScreenAndTheUnauthorizedCardLogsOut)
{
    launched();
    ASSERT_NE(delegate->mainWindow(), nullptr);
    QWidget *pane = delegate->mainWindow()->contentView()->pane(ContentViewTab::main);
    ASSERT_NE(pane, nullptr);
    // The main tab's pane is the login view supplied through the doubles.
    EXPECT_EQ(pane->objectName(), QStringLiteral("fakeLoginView"));
    // The delegate installs a logOut alert hook that forwards to the account double.
    ASSERT_TRUE(AppHelpers::alertHooks().logOut);
    AppHelpers::alertHooks().logOut();
    EXPECT_TRUE(journal->contains(QStringLiteral("account.logOut")));
}

TEST_F(AppDelegateTest, ShowMainWindowMovesTheSidebarAndTheMirror)
{
    launched();
    QSignalSpy scrollToTop(delegate.get(), &AppDelegate::historyScrollToTopRequested);
    QSignalSpy shown(delegate.get(), &AppDelegate::mainWindowShown);
    QList<int> order;
    // The order list records which signal fired first.
    QObject::connect(delegate.get(), &AppDelegate::historyScrollToTopRequested, [&] { order.append(1); });
    QObject::connect(delegate.get(), &AppDelegate::mainWindowShown, [&] { order.append(2); });
    delegate->showMainWindow(ContentViewTab::history);
    EXPECT_EQ(order, (QList<int>{1, 2})); // the history list hears it before the window comes forward
    delegate->showMainWindow(ContentViewTab::settings);
    // Only the history tab asks for a scroll to the top, while every call reports that the window
    // was shown.
    EXPECT_EQ(scrollToTop.count(), 1);
    EXPECT_EQ(shown.count(), 2);

    // The tab is kept in three places, AppState, its realtime mirror and the content view, and all
    // three must agree.
    for (const ContentViewTab tab : {ContentViewTab::ai, ContentViewTab::files, ContentViewTab::main}) {
        delegate->showMainWindow(tab);
        EXPECT_EQ(AppState::shared().selectedContentViewTab(), tab);
        EXPECT_EQ(AppStateRealtimeMirror::shared().selectedContentViewTab(), tab);
        EXPECT_EQ(delegate->mainWindow()->contentView()->localSelectedTab(), tab);
    }
}

TEST_F(AppDelegateTest, MenuOptionsOpenTheirTabs)
{
    launched();
    // Each menu option and the tab it opens; the settings option opens the main tab.
    const std::pair<MenuOption::Kind, ContentViewTab> cases[] = {
        {MenuOption::Kind::settings, ContentViewTab::main},
        {MenuOption::Kind::history, ContentViewTab::history},
        {MenuOption::Kind::ai, ContentViewTab::ai},
        {MenuOption::Kind::substitutions, ContentViewTab::substitutions},
        {MenuOption::Kind::fileToText, ContentViewTab::files},
    };
    for (const auto &[kind, tab] : cases) {
        // Hidden first, so each option must bring the window back.
        delegate->mainWindow()->hide();
        delegate->menu().actionHandler(MenuOption::of(kind));
        drainEvents();
        EXPECT_EQ(AppState::shared().selectedContentViewTab(), tab);
        EXPECT_TRUE(delegate->mainWindow()->isVisible());
    }
}

TEST_F(AppDelegateTest, QuitIsMarkedAsTheUsersBeforeTheApplicationEnds)
{
    launched();
    EXPECT_FALSE(delegate->userPressedQuit());
    delegate->menu().quitMenuItem()->trigger();
    EXPECT_TRUE(delegate->userPressedQuit());
}

TEST_F(AppDelegateTest, CancelDependsOnTheActivity)
{
    launched();
    installFlowDouble();
    struct Case {
        AppActivity status;
        QStringList expected;
    };
    // Idle and files-menu recording send nothing to the flow. Recording and processing are
    // cancelled, while continuous speech is stopped instead.
    const Case cases[] = {
        {AppActivity::idle, {}},
        {AppActivity::filesMenuViewRecording, {}},
        // What the cancel ends is taken before the menu returns to idle; the cancel itself runs after.
        {AppActivity::recording,
         {QStringLiteral("flow.takeCancel"), QStringLiteral("flow.setupMenuWithMainMenu"),
          QStringLiteral("flow.cancel")}},
        {AppActivity::processing,
         {QStringLiteral("flow.takeCancel"), QStringLiteral("flow.setupMenuWithMainMenu"),
          QStringLiteral("flow.cancel")}},
        {AppActivity::continuousSpeechActive,
         {QStringLiteral("flow.stopContinuousSpeech"), QStringLiteral("flow.setupMenuWithMainMenu")}},
    };
    for (const Case &c : cases) {
        flowStatus = c.status;
        journal->clear();
        delegate->handleMenuOption(MenuOption::of(MenuOption::Kind::cancel));
        drainEvents();
        EXPECT_EQ(*journal, c.expected) << rawValue(c.status).toStdString();
    }
}

TEST_F(AppDelegateTest, ChangeMicSetsTheDefaultInput)
{
    launched();
    journal->clear();
    delegate->handleMenuOption(
        MenuOption::changeMic(MicDevice{7, QStringLiteral("USB Mic"), MicDeviceTransportType::usb}));
    drainEvents();
    EXPECT_EQ(*journal, QStringList{QStringLiteral("microphone.setDefault(USB Mic)")});
}

TEST_F(AppDelegateTest, TheIncompatibilityWarningComesOnceTheKeySetIsKnown)
{
    auto running = std::make_shared<FakeRunningApplications>();
    // Of the two running names, only the second is expected to produce hits in the log.
    running->names = {QStringLiteral("bash"), QStringLiteral("xneur")};
    SystemServices system;
    system.windowSystem = windowSystem;
    system.runningApplications = running;
    AppHelpers::installSystemServices(std::move(system));
    const qsizetype before = ShellTest::logMessages().size();

    makeDelegate();
    // Set after construction and before launch, so the bound keys are known when the check runs.
    doubles.hotKeys->boundKeys = {61}; // right Alt alone, as the default set binds it
    delegate->applicationDidFinishLaunching();
    // The check runs once the launch is over.
    const QString collision = QStringLiteral("checkForIncompatibilities() - hit: xneur is using hotkey 61 too!");
    EXPECT_TRUE(QTest::qWaitFor([&] { return ShellTest::logMessagesSince(before).contains(collision); }, 10000));
    drainEvents();

    const QStringList lines = ShellTest::logMessagesSince(before);
    // Each warning appears exactly once, so the check runs once per launch.
    EXPECT_EQ(lines.count(QStringLiteral("checkForIncompatibilities() - hit: xneur is running")), 1);
    EXPECT_EQ(lines.count(collision), 1);
}

TEST_F(AppDelegateTest, InputHooksSeeTheAIItemsFromLaunchOn)
{
    // A minimal AIItemServices with two ids and a title for only one of them.
    class TwoAIItems : public AIItemServices {
    public:
        QStringList aiItemIds() const override { return {QStringLiteral("summary"), QStringLiteral("reply")}; }
        std::optional<QString> titleForAIItem(const QString &itemId) const override
        {
            if (itemId == QLatin1String("summary"))
                return QStringLiteral("Summarize");
            return std::nullopt;
        }
    };
    AppServices services = ShellTest::makeServices(journal, doubles);
    services.aiItems = std::make_unique<TwoAIItems>();
    delegate = std::make_unique<AppDelegate>(std::move(services));
    delegate->applicationDidFinishLaunching();
    drainEvents();

    const InputHooks &hooks = InputServices::inputHooks();
    // The hooks exist from launch on and answer through the delegate's AI item services. An id
    // without a title gives no value.
    ASSERT_TRUE(hooks.aiItemIds);
    ASSERT_TRUE(hooks.titleForAIItem);
    EXPECT_EQ(hooks.aiItemIds(), (QStringList{QStringLiteral("summary"), QStringLiteral("reply")}));
    EXPECT_EQ(hooks.titleForAIItem(QStringLiteral("summary")), QStringLiteral("Summarize"));
    EXPECT_FALSE(hooks.titleForAIItem(QStringLiteral("other")));

    delegate.reset();
    // Destroying the delegate clears the hooks, so none outlives it.
    EXPECT_FALSE(InputServices::inputHooks().aiItemIds);
}

TEST_F(AppDelegateTest, TheLazyPanesFirstLaunchStepsRunWhenTheMainWindowIsCreated)
{
    class CountingAIItems : public AIItemServices {
    public:
        // Records each call by name in the test's list; createAIPane returns no widget.
        explicit CountingAIItems(QStringList &calls) : m_calls(calls) {}
        QWidget *createAIPane() override
        {
            m_calls.append(QStringLiteral("create"));
            return nullptr;
        }
        void prepareAIPane() override { m_calls.append(QStringLiteral("prepare")); }

    private:
        QStringList &m_calls;
    };
    QStringList aiCalls;
    AppServices services = ShellTest::makeServices(journal, doubles);
    services.aiItems = std::make_unique<CountingAIItems>(aiCalls);
    delegate = std::make_unique<AppDelegate>(std::move(services));
    // Every substitution row is deleted and the deletion saved, so the first-launch step must fill
    // the table from scratch.
    ManagedObjectContext &context = *delegate->viewContext();
    auto before = context.fetch<Substitution>();
    // fetch returns a variant, and holds_alternative checks that it holds the row vector.
    ASSERT_TRUE(std::holds_alternative<std::vector<std::shared_ptr<Substitution>>>(before));
    for (const auto &row : std::get<std::vector<std::shared_ptr<Substitution>>>(before))
        context.deleteObject(*row);
    ASSERT_FALSE(context.save());

    delegate->applicationDidFinishLaunching();
    ASSERT_TRUE(mainWindowShown(*delegate));
    drainEvents();

    ContentView *content = delegate->mainWindow()->contentView();
    EXPECT_EQ(qobject_cast<SubstitutionsView *>(content->pane(ContentViewTab::substitutions)),
              nullptr); // still built on first show
    // The AI pane is prepared once when the window is created, but never created.
    EXPECT_EQ(aiCalls, QStringList{QStringLiteral("prepare")});
    auto after = context.fetch<Substitution>();
    ASSERT_TRUE(std::holds_alternative<std::vector<std::shared_ptr<Substitution>>>(after));
    QHash<QString, QString> stored;
    for (const auto &row : std::get<std::vector<std::shared_ptr<Substitution>>>(after)) {
        // Each stored row is a saved one, not a blank new row, and the input-to-output pairs must
        // equal the defaults.
        EXPECT_FALSE(row->isBlankNew());
        stored.insert(row->input().value_or(QString()), row->output().value_or(QString()));
    }
    EXPECT_EQ(stored, AppConstants::defaultSubstitutions());

    // A second showing adds nothing.
    delegate->showMainWindow(ContentViewTab::history);
    auto again = context.fetch<Substitution>();
    EXPECT_EQ(std::get<std::vector<std::shared_ptr<Substitution>>>(again).size(), size_t(stored.size()));
    EXPECT_EQ(aiCalls, QStringList{QStringLiteral("prepare")});
}

TEST_F(AppDelegateTest, StatusMenuCancelEntryFollowsTheFlowState)
{
    launched();
    installFlowDouble();
    // Idle, recording, processing, idle: the cancel item is re-evaluated each time the menu is
    // about to open.
    for (const auto &[status, visible] :
         {std::pair{AppActivity::idle, false}, std::pair{AppActivity::recording, true},
          std::pair{AppActivity::processing, true}, std::pair{AppActivity::idle, false}}) {
        flowStatus = status;
        delegate->menu().menuWillOpen();
        EXPECT_EQ(delegate->menu().cancelMenuItem()->isVisible(), visible);
    }
}

TEST_F(AppDelegateTest, EscapeClosesTheMainWindowButNotAnEditorsOrPopupsEscape)
{
    launched();
    MainWindow *window = delegate->mainWindow();

    // An editor of ours that uses Escape keeps it.
    class EscapeEditor : public QWidget {
    public:
        int escapes = 0;

    protected:
        void keyPressEvent(QKeyEvent *event) override
        {
            if (event->key() == Qt::Key_Escape) {
                ++escapes;
                event->accept();
                return;
            }
            QWidget::keyPressEvent(event);
        }
    };
    auto *editor = new EscapeEditor; // owned by the content view
    editor->setFocusPolicy(Qt::StrongFocus);
    // Replacing the main pane puts the editor inside the window, where it gets the key first.
    window->contentView()->setPane(ContentViewTab::main, editor);
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_EQ(editor->escapes, 1);
    EXPECT_TRUE(window->isVisible());

    // An open pop-up keeps it too.
    QMenu popup;
    popup.addAction(QStringLiteral("item"));
    popup.popup(QPoint(10, 10));
    drainEvents();
    // Checked only when the platform made the menu the active popup; otherwise this part is
    // skipped.
    if (QApplication::activePopupWidget()) {
        QTest::keyClick(window, Qt::Key_Escape);
        EXPECT_TRUE(window->isVisible());
        popup.close();
    }

    // Escape that reaches the window closes it and is swallowed.
    const qsizetype before = ShellTest::logMessages().size();
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
    drainEvents();
    const QStringList lines = ShellTest::logMessagesSince(before);
    EXPECT_TRUE(lines.contains(QStringLiteral("AppDelegate.keyDown() - escape pressed")));
    EXPECT_TRUE(lines.contains(QStringLiteral("AppDelegate.keyDown() - closing mainWindow")));
}

TEST_F(AppDelegateTest, SuperQClosesTheTutorialAndNeverQuits)
{
    launched();
    // The tutorial opens only while its permission is among the active warnings.
    doubles.usability->activeWarnings = {UsabilityServices::Warning::accessibility};
    delegate->openTutorialFor(UserTutorialItem::accessibility);
    QWidget *tutorial = delegate->tutorialWindow();
    ASSERT_NE(tutorial, nullptr);
    // The Meta modifier stands for Super here.
    QTest::keyClick(delegate->mainWindow(), Qt::Key_Q, Qt::MetaModifier);
    drainEvents();
    EXPECT_EQ(delegate->tutorialWindow(), nullptr);
    EXPECT_FALSE(delegate->userPressedQuit());
    EXPECT_TRUE(delegate->mainWindow()->isVisible());
}

TEST_F(AppDelegateTest, TutorialFramesAreSavedAndRestoredByTitle)
{
    launched();
    doubles.usability->activeWarnings = {UsabilityServices::Warning::accessibility};
    UserDefaults::standard().remove(QStringLiteral("tutorialViewFrame"));

    delegate->openTutorialFor(UserTutorialItem::accessibility);
    QWidget *tutorial = delegate->tutorialWindow();
    ASSERT_NE(tutorial, nullptr);
    EXPECT_EQ(tutorial->windowTitle(), delegate->tutorialControllerWindowTitle());
    const QRect frame(120, 90, 420, 310);
    tutorial->setGeometry(frame);
    const qsizetype before = ShellTest::logMessages().size();
    tutorial->close();
    drainEvents();
    EXPECT_EQ(delegate->tutorialWindow(), nullptr);
    // The frame is stored under tutorialViewFrame and logged with one decimal per value.
    EXPECT_EQ(UserDefaults::standard().rect(QStringLiteral("tutorialViewFrame")), QRectF(frame));
    EXPECT_TRUE(ShellTest::logMessagesSince(before).contains(
        QStringLiteral("handleWindowClose() - saving Tutorial window frame as (120.0, 90.0, 420.0, 310.0)")));

    // The next tutorial opens where the last one was.
    delegate->openTutorialFor(UserTutorialItem::accessibility);
    ASSERT_NE(delegate->tutorialWindow(), nullptr);
    // A new tutorial window takes the saved geometry.
    EXPECT_EQ(delegate->tutorialWindow()->geometry(), frame);
    delegate->closeTutorialWindow();
}

TEST_F(AppDelegateTest, OtherWindowsAreRecognisedByTheirTitles)
{
    launched();
    UserDefaults::standard().remove(QStringLiteral("intelligenceResultsViewFrame"));
    QWidget results;
    // Any window with the results title is recognised, even one the delegate did not make, and its
    // frame is saved on close.
    results.setWindowTitle(delegate->intelligenceResultsControllerWindowTitle());
    results.setGeometry(30, 40, 500, 200);
    results.show();
    results.close();
    EXPECT_EQ(UserDefaults::standard().rect(QStringLiteral("intelligenceResultsViewFrame")), QRectF(30, 40, 500, 200));

    const qsizetype before = ShellTest::logMessages().size();
    // The main window's title is not among the known ones, so closing it only logs.
    delegate->mainWindow()->close();
    EXPECT_TRUE(ShellTest::logMessagesSince(before).contains(
        QStringLiteral("handleWindowClose() - unknown window title ") + delegate->mainWindow()->windowTitle() +
        QStringLiteral(", frame not saved (this is not an error and only indicates we are not persisting window "
                       "frames for this window type)")));
}

TEST_F(AppDelegateTest, TutorialOpensOnlyForAMissingPermission)
{
    launched();
    doubles.usability->activeWarnings.clear();
    const qsizetype before = ShellTest::logMessages().size();
    // screenCapture is absent from the now empty warnings, so no window opens and one skipping
    // line is logged.
    delegate->openTutorialFor(UserTutorialItem::screenCapture);
    EXPECT_EQ(delegate->tutorialWindow(), nullptr);
    EXPECT_TRUE(ShellTest::logMessagesSince(before).contains(QStringLiteral("openTutorialFor() - ") +
                                                             usageDescription(UserTutorialItem::screenCapture) +
                                                             QStringLiteral(" is not in activeWarnings, skipping!")));
    journal->clear();
    // The microphone item asks for access again even with no warnings, and still opens no window.
    delegate->openTutorialFor(UserTutorialItem::microphone);
    EXPECT_EQ(delegate->tutorialWindow(), nullptr);
    EXPECT_EQ(*journal, QStringList{QStringLiteral("usability.requestMicrophoneAccess")});
}

TEST_F(AppDelegateTest, AMissingMicrophoneIsAskedForAgainThenExplained)
{
    launched();
    using Warning = UsabilityServices::Warning;
    struct Case {
        QList<Warning> active;
        bool windowOpens;
    };
    // Access is always asked for again; the explanation window opens only when the microphone
    // warning itself is active.
    const Case cases[] = {
        {{Warning::microphone}, true},
        {{Warning::accessibility}, false}, // another permission is missing, not the microphone
        {{}, false},
    };
    for (const Case &c : cases) {
        // Failures are tagged with the number of active warnings.
        SCOPED_TRACE(c.active.size());
        doubles.usability->activeWarnings = c.active;
        journal->clear();
        delegate->openTutorialFor(UserTutorialItem::microphone);
        EXPECT_EQ(*journal, QStringList{QStringLiteral("usability.requestMicrophoneAccess")});
        EXPECT_EQ(delegate->tutorialWindow() != nullptr, c.windowOpens);
        delegate->closeTutorialWindow();
        drainEvents();
    }
}

TEST_F(AppDelegateTest, DockMenuListsTheShortcutsAndTheDockIconItem)
{
    launched();
    // The key strings are shown in words: ⌥Space as Alt+Space and ⌃A as Ctrl+A.
    addRow(QStringLiteral("⌥Space"), ShortcutAction::recordAndTranscribe, 0);
    auto ai = addRow(QStringLiteral("⌃A"), ShortcutAction::recordAndProcessWithAI, 1);
    // The AI row's category title and item id go into its entry text, separated by bars.
    ai->setIntelligenceActionCategoryRawValue(QStringLiteral("action"));
    ai->setIntelligenceActionItemIdString(QStringLiteral("✨ Add emoji"));
    addRow(QString(), ShortcutAction::showHistory, 2); // no key combination: no item
    installFlowDouble();
    // While recording, the menu starts with the cancel entry and a separator.
    flowStatus = AppActivity::recording;

    QMenu *dock = delegate->dockMenu();
    ASSERT_NE(dock, nullptr);
    // The menu is rebuilt each time it is about to show.
    emit dock->aboutToShow();
    QStringList texts;
    for (QAction *action : dock->actions())
        texts.append(action->isSeparator() ? QStringLiteral("---") : action->text());
    const QStringList expected{
        QStringLiteral("CANCEL RECORDING"),
        QStringLiteral("---"),
        emoji(ShortcutAction::recordAndTranscribe) + title(ShortcutAction::recordAndTranscribe) +
            QStringLiteral(" - Alt+Space"),
        emoji(ShortcutAction::recordAndProcessWithAI) + title(ShortcutAction::recordAndProcessWithAI) +
            QStringLiteral(" | ") + title(IntelligenceActionCategory::action) + QStringLiteral(" | ✨ Add emoji | ") +
            QStringLiteral(u"\U0001F4CB") + QStringLiteral("Paste - Ctrl+A"),
        QStringLiteral("---"),
        QStringLiteral("Hide from taskbar"),
    };
    EXPECT_EQ(texts, expected);

    // Choosing a shortcut item runs it as a key press would.
    journal->clear();
    // Index 2 is the first shortcut, after the cancel entry and its separator.
    dock->actions().at(2)->trigger();
    EXPECT_EQ(*journal, QStringList{QStringLiteral("hotKeys.runKeyDownAction(⌥Space)")});

    flowStatus = AppActivity::idle;
    emit dock->aboutToShow();
    // When idle, the cancel entry and its separator are gone, so the first shortcut moves to the
    // top.
    EXPECT_EQ(dock->actions().first()->text(), expected.at(2));
}

TEST_F(AppDelegateTest, UnknownShortcutUriOnlyWarns)
{
    launched();
    journal->clear();
    const qsizetype before = ShellTest::logMessages().size();
    // An object URI that matches no stored row leaves the journal empty and logs a warning.
    delegate->executeShortcutAction(QStringLiteral("x-ordella://Persistence/UserShortcut/p999"));
    EXPECT_TRUE(journal->isEmpty());
    EXPECT_TRUE(ShellTest::logMessagesSince(before).contains(
        QStringLiteral("executeShortcutAction() - could not get an NSManagedObjectID for String: "
                       "x-ordella://Persistence/UserShortcut/p999")));
}

TEST_F(AppDelegateTest, HidingTheDockIconKeepsTheWindowReachable)
{
    // Starts with the dock icon shown, so the toggle hides it.
    UserDefaults::standard().setValue(QStringLiteral("appShowDockIcon"), true);
    launched();
    delegate->mainWindow()->hide();
    // Hiding the icon while the window is hidden shows the window on the settings tab, so the
    // application stays reachable.
    delegate->toggleDockIconVisibility();
    drainEvents();
    EXPECT_FALSE(delegate->showsDockIcon());
    EXPECT_FALSE(UserDefaults::standard().boolValue(QStringLiteral("appShowDockIcon")));
    EXPECT_TRUE(delegate->mainWindow()->isVisible());
    EXPECT_EQ(AppState::shared().selectedContentViewTab(), ContentViewTab::settings);

    emit delegate->dockMenu()->aboutToShow();
    // The last dock menu item now offers to show the icon again.
    EXPECT_EQ(delegate->dockMenu()->actions().last()->text(), QStringLiteral("Show in taskbar"));
    delegate->mainWindow()->hide();
    delegate->toggleDockIconVisibility();
    drainEvents();
    EXPECT_TRUE(UserDefaults::standard().boolValue(QStringLiteral("appShowDockIcon")));
    EXPECT_FALSE(delegate->mainWindow()->isVisible()); // showing the icon opens no window
}

TEST_F(AppDelegateTest, CachedShortcutsFollowEverySave)
{
    launched();
    const std::size_t before = delegate->cachedUserShortcuts().size();
    addRow(QStringLiteral("⌘K"), ShortcutAction::showHistory, 5);
    // Saving through cdSaveContext refreshes the cached list, which grows by one.
    ASSERT_TRUE(AppHelpers::cdSaveContext(delegate->viewContext(), QStringLiteral("test")));
    drainEvents();
    EXPECT_EQ(delegate->cachedUserShortcuts().size(), before + 1);
}

TEST_F(AppDelegateTest, FlowEntryPointsAreForwarded)
{
    launched();
    installFlowDouble();
    journal->clear();
    delegate->setupMenuWithMainMenu();
    // The menus' entry point returns at once; its cancel runs on the next turn.
    delegate->callCancelRecordingAndProcessing();
    EXPECT_EQ(*journal, (QStringList{QStringLiteral("flow.setupMenuWithMainMenu"), QStringLiteral("flow.takeCancel")}));
    drainEvents();
    // This entry point takes the cancel and runs it within the call.
    delegate->cancelRecordingAndProcessing();
    flowStatus = AppActivity::processing;
    // appStatus is forwarded to the flow's hook, so it changes with flowStatus.
    EXPECT_EQ(delegate->appStatus(), AppActivity::processing);
    EXPECT_EQ(*journal, (QStringList{QStringLiteral("flow.setupMenuWithMainMenu"), QStringLiteral("flow.takeCancel"),
                                     QStringLiteral("flow.cancel"), QStringLiteral("flow.takeCancel"),
                                     QStringLiteral("flow.cancel")}));
}

// Once the network stack starts, the application's state follows the source's; a machine where nothing
// can tell the network's state counts as online whatever the source would say.
TEST_F(AppDelegateTest, InternetAvailabilityFollowsTheNetworkSource)
{
    // Each case gives whether the fake source can report at all, the state expected after launch,
    // and whether later changes are followed.
    struct Case {
        const char *name;
        bool sourceAvailable;
        bool expectedAtStart;
        bool followsChanges;
    };
    const Case cases[] = {
        {"a source that reports a disconnected network", true, false, true},
        {"no source on this machine", false, true, false},
    };
    // A zero start delay lets the monitor start within the test's wait. The variable is unset
    // afterwards so other tests see the default.
    qputenv("ORDELLA_NETWORK_START_DELAY_MS", "0");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        AppState::shared().setInternetAvailable(true);
        auto source = std::make_unique<FakeNetworkReachability>(c.sourceAvailable);
        source->setSatisfied(false);
        // A raw pointer kept after ownership moves into the delegate; it stays valid until
        // delegate.reset() ends the pass.
        FakeNetworkReachability *fake = source.get();
        makeDelegate().setNetworkReachability(std::move(source));
        delegate->applicationDidFinishLaunching();
        ASSERT_TRUE(QTest::qWaitFor([&] { return fake->started(); }, 5000));
        drainEvents();
        EXPECT_EQ(AppState::shared().internetAvailable(), c.expectedAtStart);
        fake->setSatisfied(true);
        EXPECT_TRUE(AppState::shared().internetAvailable());
        fake->setSatisfied(false);
        // With followsChanges false the expectation is !false, which is true: the state stays
        // online whatever the source says.
        EXPECT_EQ(AppState::shared().internetAvailable(), !c.followsChanges);
        delegate.reset();
    }
    qunsetenv("ORDELLA_NETWORK_START_DELAY_MS");
    AppState::shared().setInternetAvailable(true);
}

// The monitor waits for the network stack, a minute after the icon; one look taken at launch stands for
// it until then, so a first dictation already knows a network that is down. The launch log says so.
TEST_F(AppDelegateTest, ALookAtLaunchTellsTheNetworksStateBeforeTheMonitorStarts)
{
    // Each case gives the source's reading at launch, the state and log line expected from it, and
    // whether the monitor starts.
    struct Case {
        const char *name;
        bool sourceAvailable;
        bool satisfied;
        bool expected;
        const char *logged;
        // Only a network that is down needs watching before the network stack starts.
        bool monitorStarted;
    };
    const Case cases[] = {
        {"network down", true, false, false, "AppDelegate.takeFirstNetworkReading() - network offline", true},
        {"network up", true, true, true, "AppDelegate.takeFirstNetworkReading() - network online", false},
        {"nothing can tell", false, false, true,
         "AppDelegate.takeFirstNetworkReading() - network state unknown, assuming online", false},
    };
    // The delay variable is cleared, so the monitor keeps its normal wait. A monitor start within
    // the test can only come from a network that is down.
    qunsetenv("ORDELLA_NETWORK_START_DELAY_MS");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        AppState::shared().setInternetAvailable(true);
        auto source = std::make_unique<FakeNetworkReachability>(c.sourceAvailable);
        source->setSatisfied(c.satisfied);
        FakeNetworkReachability *fake = source.get();
        makeDelegate().setNetworkReachability(std::move(source));
        const qsizetype before = ShellTest::logMessages().size();
        delegate->applicationDidFinishLaunching();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return ShellTest::logMessagesSince(before).contains(QString::fromLatin1(c.logged)); }, 5000));
        drainEvents();
        // Exactly one reading is taken at launch in every case.
        EXPECT_EQ(fake->readings(), 1);
        EXPECT_EQ(AppState::shared().internetAvailable(), c.expected);
        EXPECT_EQ(fake->started(), c.monitorStarted);
        const QStringList logged = ShellTest::logMessagesSince(before);
        // Step 7 of the launch log records that the monitor was deferred, whatever the reading.
        EXPECT_TRUE(logged.contains(QStringLiteral("applicationDidFinishLaunching() - 7. network state requested, "
                                                   "network monitor deferred until the network stack starts")));
        EXPECT_EQ(logged.contains(QStringLiteral("AppDelegate.startNetworkMonitor() - network monitor started")),
                  c.monitorStarted);
        if (c.monitorStarted) {
            // The network comes up within the first minute: the next dictation may go out.
            fake->setSatisfied(true);
            EXPECT_TRUE(AppState::shared().internetAvailable());
        }
        // Releasing the delegate ends the pass. AppState is set back to online at the start of
        // each pass and after the loop.
        delegate.reset();
    }
    AppState::shared().setInternetAvailable(true);
}

} // namespace
