/*
 * Checks AppMenuBar: the order of its entries, how the cancel entry follows the app's activity,
 * the shortcut text shown beside each pane command, the microphone submenu, and the option each
 * entry sends. The fixture builds the menu over fake hot-key and microphone objects that write
 * their calls into a shared journal, plus two lambdas that return the current `rows` and `status`
 * fields. A test sets those fields, calls awakeFromNib to build the entries, then calls open or
 * processEvents before checking. Every option the menu sends is collected in `sent`.
 */
#include "app/AppMenuBar.h"
#include "core/AppConstants.h"
#include "core/UserDefaults.h"
#include "core/store/PersistenceController.h"
#include "core/store/UserShortcut.h"

#include "ShellTestSupport.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using Rows = std::vector<std::shared_ptr<UserShortcut>>;

class AppMenuBarTest : public ::testing::Test {
protected:
    // Members are built in the order they are declared, not the order listed here, so `journal`
    // already exists when the fakes receive it. `menu` is declared last, so everything its lambdas
    // capture is built before it.
    AppMenuBarTest()
        : hotKeys(journal), microphone(journal),
          menu(
              hotKeys, microphone, [this]() -> std::optional<Rows> { return rows; }, [this] { return status; })
    {
        // Records every option in order, so a test can check both how many were sent and which
        // kinds.
        menu.actionHandler = [this](const MenuOption &option) { sent.push_back(option); };
    }

    // Inserts a shortcut row into the store's view context. As the tests use them, -1 leaves the
    // key code or the mouse button unset, so a row binds a key, a mouse button, both or neither.
    std::shared_ptr<UserShortcut> row(ShortcutAction action, const QString &keys, qint16 keyCode = -1,
                                      qint16 mouse = -1)
    {
        auto shortcut = store.viewContext().insertNewObject<UserShortcut>();
        shortcut->setShortcutActionRawValue(rawValue(action));
        shortcut->setShortcutString(keys);
        shortcut->setModifierEventKeyCode(keyCode);
        shortcut->setMouseEventMouseButton(mouse);
        return shortcut;
    }

    // Acts as if the menu is opening, then runs queued events so any work it posted, such as a
    // microphone refresh, is done before the checks.
    void open()
    {
        menu.menuWillOpen();
        QCoreApplication::processEvents();
    }

    // Holds the call log that both fakes write to; tests clear it or search it to see what the
    // menu asked for.
    ShellTest::Journal journal = std::make_shared<QStringList>();
    PersistenceController store{true};
    ShellTest::FakeHotKeys hotKeys;
    ShellTest::FakeMicrophone microphone;
    // An empty vector means the rows were read but hold no bindings; std::nullopt means they could
    // not be read at all.
    std::optional<Rows> rows = Rows{};
    std::optional<AppActivity> status = AppActivity::idle;
    std::vector<MenuOption> sent;
    // Both lambdas return the field's current value each time they are called, so changing `rows`
    // or `status` later changes what the next build or opening sees.
    AppMenuBar menu;
};

TEST_F(AppMenuBarTest, BuildsTheEntriesInOrder)
{
    menu.awakeFromNib();
    QStringList texts;
    // Separators are written as "---" so the check covers where the dividers sit as well as the
    // titles.
    for (QAction *action : menu.actions())
        texts.append(action->isSeparator() ? QStringLiteral("---") : action->text());
    // With no shortcut rows, each pane title ends in " - " with nothing after it.
    const QStringList expected{
        QStringLiteral(u"\u2699\uFE0F Settings"),
        QStringLiteral("---"),
        QStringLiteral(u"\U0001F916 AI Presets - "),
        QStringLiteral(u"\U0001F552 History - "),
        QStringLiteral(u"\U0001F501 Substitutions - "),
        QStringLiteral(u"\U0001F4C1 Files - "),
        QStringLiteral("---"),
        QStringLiteral(u"\U0001F3A4 Microphone"),
        QStringLiteral("---"),
        QStringLiteral("Ordella Help"),
        QStringLiteral(u"\U0001F6AA Quit"),
        QStringLiteral("---"),
        QStringLiteral(u"\u274C Cancel"),
    };
    EXPECT_EQ(texts, expected);
    EXPECT_NE(menu.micMenu()->menu(), nullptr);
}

TEST_F(AppMenuBarTest, CancelEntryFollowsTheActivity)
{
    menu.awakeFromNib();
    struct Case {
        std::optional<AppActivity> status;
        QString title;
        bool visible;
    };
    // Status std::nullopt is treated like idle: plain title, entry hidden.
    const Case cases[] = {
        {AppActivity::idle, QStringLiteral("CANCEL"), false},
        {AppActivity::recording, QStringLiteral("CANCEL RECORDING"), true},
        {AppActivity::processing, QStringLiteral("CANCEL PROCESSING"), true},
        {AppActivity::continuousSpeechActive, QStringLiteral("CANCEL CONTINUOUS"), true},
        // A Files-window recording keeps what the entry showed before.
        {AppActivity::filesMenuViewRecording, QStringLiteral("CANCEL CONTINUOUS"), true},
        {std::nullopt, QStringLiteral("CANCEL"), false},
    };
    // The status is read again at each opening, so one menu goes through every case in turn and
    // each case follows the one before it.
    for (const Case &c : cases) {
        status = c.status;
        open();
        EXPECT_EQ(menu.cancelMenuItem()->text(), c.title);
        EXPECT_EQ(menu.cancelMenuItem()->isVisible(), c.visible) << c.title.toStdString();
    }
}

// Opened first during a Files-window recording, the entry has no earlier activity title to keep,
// so it shows the title it was built with.
TEST_F(AppMenuBarTest, FirstOpeningDuringAFilesRecordingKeepsTheCrossMark)
{
    menu.awakeFromNib();
    status = AppActivity::filesMenuViewRecording;
    open();
    EXPECT_EQ(menu.cancelMenuItem()->text(), QStringLiteral(u"\u274C Cancel"));
}

TEST_F(AppMenuBarTest, ShowsTheBindingOfEachPaneCommand)
{
    // History has a mouse row before a key row. The Files row has only a mouse button, so its
    // title is made from that button and its stored text "unused" is not shown. The ⌥ glyph shows
    // up as "Alt+".
    rows = Rows{row(ShortcutAction::showHistory, QStringLiteral("Mouse 3"), -1, 3),
                row(ShortcutAction::showHistory, QStringLiteral("⌥H")),
                row(ShortcutAction::showSubstitutions, QStringLiteral("F5"), 96),
                row(ShortcutAction::showFileToText, QStringLiteral("unused"), -1, 4),
                row(ShortcutAction::showIntelligence, QStringLiteral("both"), 61, 3)};
    menu.awakeFromNib();
    open();
    // A key combination wins over a mouse button wherever it stands.
    EXPECT_EQ(menu.historyMenuItem()->text(), QStringLiteral(u"\U0001F552 History - Alt+H"));
    EXPECT_EQ(menu.substitutionsMenuItem()->text(), QStringLiteral(u"\U0001F501 Substitutions - F5"));
    EXPECT_EQ(menu.fileToTextMenuItem()->text(), QStringLiteral(u"\U0001F4C1 Files - Mouse 4"));
    // A row with both a key and a mouse button never qualifies.
    EXPECT_EQ(menu.intelligenceMenuItem()->text(), QStringLiteral(u"\U0001F916 AI Presets - "));
}

TEST_F(AppMenuBarTest, ShortcutsThatCannotBeReadLeaveTheTitlesBare)
{
    rows = std::nullopt;
    menu.awakeFromNib();
    // When the rows cannot be read, the lookup gives an empty string rather than failing, and the
    // title is left bare.
    EXPECT_EQ(menu.primaryShortcutForShortcutAction(ShortcutAction::showHistory), QString());
    EXPECT_EQ(menu.historyMenuItem()->text(), QStringLiteral(u"\U0001F552 History - "));
}

TEST_F(AppMenuBarTest, MicrophoneSubmenuMarksTheChosenDevice)
{
    microphone.devices = {MicDevice{11, QStringLiteral("Built-in Audio"), MicDeviceTransportType::builtin},
                          MicDevice{22, QStringLiteral("Headset & Mic"), MicDeviceTransportType::usb}};
    microphone.bestId = 22;
    menu.awakeFromNib();
    // The submenu is filled in queued work, so the events must run before its actions are read.
    QCoreApplication::processEvents();
    const QList<QAction *> rowsShown = menu.micMenu()->menu()->actions();
    ASSERT_EQ(rowsShown.size(), 2);
    EXPECT_EQ(rowsShown.at(0)->text(), QStringLiteral("Built-in Audio (Built-in)"));
    // The & is doubled because Qt reads a single & in action text as a mnemonic marker.
    EXPECT_EQ(rowsShown.at(1)->text(), QStringLiteral("Headset && Mic (USB)"));
    EXPECT_FALSE(rowsShown.at(0)->isChecked());
    EXPECT_TRUE(rowsShown.at(1)->isChecked());
    EXPECT_EQ(rowsShown.at(1)->data().toInt(), 2);
}

TEST_F(AppMenuBarTest, NoInputDeviceGivesAnEmptySubmenu)
{
    microphone.devices = {MicDevice{11, QStringLiteral("Built-in Audio"), MicDeviceTransportType::builtin}};
    // Without a best device the submenu stays empty, even though one device is listed.
    microphone.bestId.reset();
    menu.awakeFromNib();
    QCoreApplication::processEvents();
    EXPECT_TRUE(menu.micMenu()->menu()->actions().isEmpty());
}

TEST_F(AppMenuBarTest, SubmenuIsLeftAloneWhileRecording)
{
    microphone.devices = {MicDevice{11, QStringLiteral("Built-in Audio"), MicDeviceTransportType::builtin}};
    microphone.bestId = 11;
    menu.awakeFromNib();
    QCoreApplication::processEvents();
    // Clearing the journal leaves only the refreshes caused by the openings below.
    journal->clear();
    status = AppActivity::recording;
    open();
    // No refresh happens while recording; one does once the state moves to processing.
    EXPECT_FALSE(journal->join(u'|').contains(QStringLiteral("microphone.refresh")));
    status = AppActivity::processing;
    open();
    EXPECT_TRUE(journal->contains(QStringLiteral("microphone.refresh(AppMenuBar.updateMics())")));
}

TEST_F(AppMenuBarTest, ChoosingAMicrophoneStoresItsNameAndSendsChangeMic)
{
    microphone.devices = {MicDevice{11, QStringLiteral("Built-in Audio"), MicDeviceTransportType::builtin},
                          MicDevice{22, QStringLiteral("Headset"), MicDeviceTransportType::usb}};
    microphone.bestId = 11;
    menu.awakeFromNib();
    QCoreApplication::processEvents();
    // Choosing the second entry sends changeMic for that device and saves its name under
    // userSelectedMicDeviceName.
    menu.micMenu()->menu()->actions().at(1)->trigger();
    QCoreApplication::processEvents();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent.front(), MenuOption::changeMic(microphone.devices.at(1)));
    EXPECT_EQ(UserDefaults::standard().stringValue(QStringLiteral("userSelectedMicDeviceName")),
              QStringLiteral("Headset"));

    // A tag outside the (shrunk) list does nothing.
    sent.clear();
    menu.userSelectedMic(5);
    QCoreApplication::processEvents();
    EXPECT_TRUE(sent.empty());
}

TEST_F(AppMenuBarTest, EachEntrySendsItsOption)
{
    menu.awakeFromNib();
    const std::pair<QAction *, MenuOption::Kind> entries[] = {
        {menu.settingsMenuItem(), MenuOption::Kind::settings},
        {menu.intelligenceMenuItem(), MenuOption::Kind::ai},
        {menu.historyMenuItem(), MenuOption::Kind::history},
        {menu.substitutionsMenuItem(), MenuOption::Kind::substitutions},
        {menu.fileToTextMenuItem(), MenuOption::Kind::fileToText},
        {menu.helpMenuItem(), MenuOption::Kind::help},
        {menu.quitMenuItem(), MenuOption::Kind::quit},
        {menu.cancelMenuItem(), MenuOption::Kind::cancel},
    };
    // `sent` is cleared before each trigger, so every entry must send exactly one option, of its
    // own kind.
    for (const auto &[action, kind] : entries) {
        sent.clear();
        action->trigger();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent.front().kind, kind);
    }
    // Without a handler the entries only log.
    menu.actionHandler = nullptr;
    sent.clear();
    menu.settingsMenuItem()->trigger();
    EXPECT_TRUE(sent.empty());
}

} // namespace
