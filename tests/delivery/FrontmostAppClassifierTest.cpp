/*
 * Checks how FrontmostAppClassifier sorts the active window, by WM_CLASS instance and class,
 * process name and title, into three separate answers: whether to type instead of paste, whether
 * it is a remote-desktop client, and which paste key a terminal takes. Front feeds one window at a
 * time through fake window and process sources. One table drives matches and near misses; a second
 * test covers an absent window, empty fields and an unavailable window system.
 */
#include "transcription/delivery/FrontmostAppClassifier.h"

#include "doubles/FakeRunningApplications.h"
#include "doubles/FakeWindowSystem.h"

#include <gtest/gtest.h>

namespace {

// One Front is reused across all table rows; show() resets both fakes, so no row sees an earlier
// window or process.
struct Front {
    std::shared_ptr<FakeWindowSystem> windows = std::make_shared<FakeWindowSystem>();
    std::shared_ptr<FakeRunningApplications> processes = std::make_shared<FakeRunningApplications>();
    FrontmostAppClassifier classifier{windows, processes};

    void show(const QString &instance, const QString &className, const QString &process, const QString &title)
    {
        WindowSystem::WindowInfo info;
        info.id = 7;
        info.pid = 700;
        info.wmClassInstance = instance;
        info.wmClassName = className;
        info.title = title;
        windows->windows.clear();
        windows->addWindow(info);
        windows->active = 7;
        // Cleared and then filled only for a non-empty name, so an empty process string leaves pid
        // 700 with no known name.
        processes->byPid.clear();
        if (!process.isEmpty())
            processes->byPid.insert(700, process);
    }
};

// Collapses the optional Terminal answer into one comparable value per row.
enum class Paste { plain, controlShiftV, shiftInsert };

struct ClassCase {
    const char *instance;
    const char *className;
    const char *process;
    const char *title;
    // Expected answers for the three queries; every row sets all three, so a row also proves the
    // other two answers stay off.
    bool typed;
    bool remote;
    Paste paste;
};

// No terminal maps to plain; a terminal maps to shiftInsert only for that paste key, and any other
// key to controlShiftV.
Paste pasteOf(const std::optional<FrontmostAppClassifier::Terminal> &terminal)
{
    if (!terminal)
        return Paste::plain;
    return terminal->pasteKey == AppConstants::TerminalPasteKey::shiftInsert ? Paste::shiftInsert
                                                                             : Paste::controlShiftV;
}

TEST(FrontmostAppClassifier, TellsWhichDeliveryTheWindowInFrontNeeds)
{
    using enum Paste;
    // Rows cover matches by instance, class, process name alone and title, plus near misses that
    // must stay plain, such as a browser window whose title lacks the remote-desktop wording or is
    // empty.
    const ClassCase cases[] = {
        {"mousepad", "Mousepad", "mousepad", "Untitled", false, false, plain},
        {"featherpad", "FeatherPad", "featherpad", "Untitled", false, false, plain},
        // Java programs are typed into, whatever the letter case.
        {"Minecraft 1.20", "Minecraft 1.20", "JAVA", "Minecraft", true, false, plain},
        {"sun-awt-X11-XFramePeer", "jetbrains-idea", "java", "", true, false, plain},
        // Remote-desktop clients by WM_CLASS or by process name.
        {"org.remmina.Remmina", "Org.remmina.Remmina", "remmina", "Remote", false, true, plain},
        {"xfreerdp", "xfreerdp", "xfreerdp", "FreeRDP: host", false, true, plain},
        {"", "", "wlfreerdp", "", false, true, plain},
        {"vncviewer", "Vncviewer", "vncviewer", "TigerVNC: host", false, true, plain},
        {"rustdesk", "rustdesk", "rustdesk", "", false, true, plain},
        {"", "", "rustdesk", "", false, true, plain},
        {"anydesk", "Anydesk", "anydesk", "", false, true, plain},
        {"TeamViewer", "TeamViewer", "TeamViewer", "", false, true, plain},
        // Chrome Remote Desktop needs both the browser and the page title.
        {"google-chrome", "Google-chrome", "chrome", "Chrome Remote Desktop - Google Chrome", false, true, plain},
        {"google-chrome", "Google-chrome", "chrome", "News - Google Chrome", false, false, plain},
        {"google-chrome", "Google-chrome", "chrome", "", false, false, plain},
        // Terminals with a clipboard paste key get the "paste and match style" keystroke; names match exactly.
        {"st-256color", "st-256color", "st", "st", false, false, controlShiftV},
        {"gnome-terminal-server", "Gnome-terminal", "gnome-terminal-", "", false, false, controlShiftV},
        {"kitty", "kitty", "kitty", "", false, false, controlShiftV},
        {"Alacritty", "Alacritty", "alacritty", "", false, false, controlShiftV},
        {"konsole", "konsole", "konsole", "", false, false, controlShiftV},
        // Those that bind nothing to it paste PRIMARY with Shift+Insert, however they were started.
        {"xterm", "XTerm", "xterm", "bash", false, false, shiftInsert},
        {"xterm", "UXTerm", "xterm", "bash", false, false, shiftInsert},
        {"x-terminal-emulator", "XTerm", "x-terminal-emulator", "", false, false, shiftInsert},
        {"urxvt", "URxvt", "urxvt", "", false, false, shiftInsert},
        {"rxvt-unicode", "URxvt", "rxvt-unicode", "", false, false, shiftInsert},
        {"sh", "Eterm", "Eterm", "Eterm-0.9.6", false, false, shiftInsert},
        {"stellarium", "Stellarium", "stellarium", "", false, false, plain},
    };
    Front front;
    for (const ClassCase &c : cases) {
        front.show(QString::fromUtf8(c.instance), QString::fromUtf8(c.className), QString::fromUtf8(c.process),
                   QString::fromUtf8(c.title));
        // Joins the four inputs with '/' so a failing expectation names its row.
        const std::string name = std::string(c.instance) + "/" + c.className + "/" + c.process + "/" + c.title;
        // The arguments of the three queries stay fixed across rows; only the window and process
        // vary.
        EXPECT_EQ(front.classifier.shouldUseKeyboardInjection(false), c.typed) << name;
        EXPECT_EQ(front.classifier.isRemoteDesktopClient(true), c.remote) << name;
        EXPECT_EQ(pasteOf(front.classifier.terminalApp()), c.paste) << name;
    }
}

TEST(FrontmostAppClassifier, MissingValuesFailTheRulesThatNeedThem)
{
    // A fresh Front has no active window.
    Front front;
    // No active window at all: nothing known, no rule matches.
    EXPECT_FALSE(front.classifier.frontmostAppInfo().bundleID);
    // Even asked with true, the answer is false: with no window, no rule can match.
    EXPECT_FALSE(front.classifier.shouldUseKeyboardInjection(true));
    EXPECT_FALSE(front.classifier.isRemoteDesktopClient(true));

    front.show(QString(), QString(), QString(), QString());
    const auto info = front.classifier.frontmostAppInfo();
    EXPECT_FALSE(info.bundleID);
    EXPECT_FALSE(info.appName);
    EXPECT_FALSE(info.windowTitle);
    // A rule whose only pattern is an empty string in its last field still fails against info with
    // no title: an absent value fails the rule, even against an empty pattern.
    const AppDetectionRule titleOnly{QStringLiteral("t"), std::nullopt, std::nullopt, QStringLiteral("")};
    EXPECT_FALSE(FrontmostAppClassifier::matches(titleOnly, info));
    // With every pattern absent the rule sets no condition, so it matches even empty info.
    const AppDetectionRule any{QStringLiteral("any"), std::nullopt, std::nullopt, std::nullopt};
    EXPECT_TRUE(FrontmostAppClassifier::matches(any, info));

    // With the window system unavailable there is no terminal to report.
    front.windows->available = false;
    EXPECT_FALSE(front.classifier.terminalApp());
}

} // namespace
