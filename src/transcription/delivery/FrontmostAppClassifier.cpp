/*
 * Builds an AppInfo for the active window from WindowSystem (WM_CLASS and title) and
 * RunningApplications (the owner's process name), then answers delivery questions about it. The
 * rule tables are matched field by field as case-insensitive substrings, and the first matching
 * row wins. The terminal table is looked up by exact lower-case name instead. The static questions
 * take an AppInfo the caller already read, so one reading can serve several questions.
 */
#include "transcription/delivery/FrontmostAppClassifier.h"

#include "core/LogManager.h"
#include "core/store/DefaultUserShortcut.h"
#include "platform/RunningApplications.h"
#include "platform/WindowSystem.h"

namespace {

QString shown(const std::optional<QString> &value)
{
    return value ? *value : QStringLiteral("nil");
}

void logInfo(const QString &message)
{
    LogManager::shared().log(LogLevel::info, message);
}

QString describe(const QString &heading, const FrontmostAppClassifier::AppInfo &info)
{
    return heading + QStringLiteral("\n- Bundle ID: ") + shown(info.bundleID) + QStringLiteral("\n- App Name: ") +
           shown(info.appName) + QStringLiteral("\n- Window Title: ") + shown(info.windowTitle);
}

// A null argument leaves that field absent, and an absent field passes for any window, so
// rule("Minecraft or any Java", nullptr, "java") checks the process name alone.
AppDetectionRule rule(const char *name, const char *bundleID, const char *appName = nullptr,
                      const char *windowTitle = nullptr)
{
    const auto field = [](const char *text) -> std::optional<QString> {
        if (!text)
            return std::nullopt;
        return QString::fromUtf8(text);
    };
    return AppDetectionRule{QString::fromUtf8(name), field(bundleID), field(appName), field(windowTitle)};
}

} // namespace

FrontmostAppClassifier::FrontmostAppClassifier(std::shared_ptr<WindowSystem> windowSystem,
                                               std::shared_ptr<RunningApplications> applications)
    : m_windowSystem(std::move(windowSystem)), m_applications(std::move(applications))
{
}

const std::vector<AppDetectionRule> &FrontmostAppClassifier::keyboardInjectionRules()
{
    // Built once, on first use; any process name containing "java", such as "java" or "javaw",
    // selects typing.
    static const std::vector<AppDetectionRule> rules{rule("Minecraft or any Java", nullptr, "java")};
    return rules;
}

// A client listed twice matches by either its WM_CLASS or its process name, whichever the window
// has. The Chrome Remote Desktop row needs both the process name and the title, so an ordinary
// Chrome window does not match it.
const std::vector<AppDetectionRule> &FrontmostAppClassifier::remoteDesktopRules()
{
    // WM_CLASS first, the process name where clients set no usable class.
    static const std::vector<AppDetectionRule> rules{
        rule("Remmina", "remmina"),
        rule("FreeRDP", "freerdp"),
        rule("FreeRDP", nullptr, "freerdp"),
        rule("rdesktop", "rdesktop"),
        rule("TigerVNC", "vncviewer"),
        rule("TigerVNC", nullptr, "vncviewer"),
        rule("VNC Viewer", "realvnc"),
        rule("KRDC", "krdc"),
        rule("GNOME Connections", "org.gnome.connections"),
        rule("Vinagre", "vinagre"),
        rule("Rustdesk", "rustdesk"),
        rule("Rustdesk", nullptr, "rustdesk"),
        rule("TeamViewer", "teamviewer"),
        rule("AnyDesk", "anydesk"),
        rule("Chrome Remote Desktop", nullptr, "chrome", "Chrome Remote Desktop"),
        rule("Parsec", "parsec"),
        rule("NoMachine", "nxplayer"),
        rule("NoMachine", nullptr, "nxplayer"),
    };
    return rules;
}

bool FrontmostAppClassifier::matches(const AppDetectionRule &rule, const AppInfo &info)
{
    // An absent rule field passes; a present one fails when the window's value is missing, so a
    // title rule never matches a window without a title.
    const auto fieldHolds = [](const std::optional<QString> &ruleText, const std::optional<QString> &value) {
        if (!ruleText)
            return true;
        return value && value->contains(*ruleText, Qt::CaseInsensitive);
    };
    return fieldHolds(rule.bundleIDContains, info.bundleID) && fieldHolds(rule.appNameContains, info.appName) &&
           fieldHolds(rule.windowTitleContains, info.windowTitle);
}

// Returns a copy of the first matching row in table order, so the order of the table decides which
// name is logged.
std::optional<AppDetectionRule> FrontmostAppClassifier::firstMatch(const std::vector<AppDetectionRule> &rules,
                                                                   const AppInfo &info)
{
    for (const AppDetectionRule &candidate : rules) {
        if (matches(candidate, info))
            return candidate;
    }
    return std::nullopt;
}

FrontmostAppClassifier::AppInfo FrontmostAppClassifier::frontmostAppInfo() const
{
    AppInfo info;
    // Without a window system or an active window every field stays absent and names stays empty,
    // so no rule with a present field and no terminal entry can match.
    if (!m_windowSystem || !m_windowSystem->isAvailable())
        return info;
    const auto active = m_windowSystem->activeWindow();
    const auto window = active ? m_windowSystem->windowInfo(*active) : std::nullopt;
    if (!window)
        return info;
    // Instance first, then class, with empty parts left out: instance "remmina" and class
    // "Remmina" give bundleID "remmina Remmina". When both are empty, bundleID stays absent.
    QStringList wmClass;
    if (!window->wmClassInstance.isEmpty())
        wmClass << window->wmClassInstance;
    if (!window->wmClassName.isEmpty())
        wmClass << window->wmClassName;
    if (!wmClass.isEmpty())
        info.bundleID = wmClass.join(QLatin1Char(' '));
    // The process name needs the window's pid and a RunningApplications; otherwise, or when
    // processName gives none, it stays absent.
    if (window->pid && m_applications)
        info.appName = m_applications->processName(*window->pid);
    // Same order as bundleID with the process name last; terminalApp tries the names in this
    // order.
    info.names = wmClass;
    if (info.appName)
        info.names << *info.appName;
    if (!window->title.isEmpty())
        info.windowTitle = window->title;
    return info;
}

// `log` only turns the log lines on; the answer is the same either way.
bool FrontmostAppClassifier::shouldUseKeyboardInjection(bool log, const AppInfo &info)
{
    if (log)
        logInfo(describe(
            QStringLiteral("FrontmostAppClassifier.shouldUseKeyboardInjection() - Classifying frontmost app:"), info));
    if (const auto matched = firstMatch(keyboardInjectionRules(), info)) {
        if (log)
            logInfo(QStringLiteral("FrontmostAppClassifier.shouldUseKeyboardInjection() - Matched rule: ") +
                    matched->name);
        return true;
    }
    if (log)
        logInfo(QStringLiteral("FrontmostAppClassifier.shouldUseKeyboardInjection() - No matching rule found — using "
                               "clipboard injection"));
    return false;
}

bool FrontmostAppClassifier::isRemoteDesktopClient(bool log, const AppInfo &info)
{
    if (log)
        logInfo(
            describe(QStringLiteral("FrontmostAppClassifier.isRemoteDesktopClient() - Checking frontmost app:"), info));
    if (const auto matched = firstMatch(remoteDesktopRules(), info)) {
        if (log)
            logInfo(QStringLiteral("FrontmostAppClassifier.isRemoteDesktopClient() - Matched remote desktop client: ") +
                    matched->name);
        return true;
    }
    if (log)
        logInfo(QStringLiteral("FrontmostAppClassifier.isRemoteDesktopClient() - Not a remote desktop client"));
    return false;
}

std::optional<FrontmostAppClassifier::Terminal> FrontmostAppClassifier::terminalApp(const AppInfo &info)
{
    // Each name is lower-cased and must equal a key exactly, unlike the substring rules. The first
    // listed name found wins and is returned in the window's own spelling, not lower-cased.
    const auto &terminals = AppConstants::appsThatPreferPasteAndMatchStyle();
    for (const QString &name : info.names) {
        const auto found = terminals.constFind(name.toLower());
        if (found != terminals.cend())
            return Terminal{name, found.value()};
    }
    return std::nullopt;
}
