#pragma once

#include "core/store/DefaultUserShortcut.h"
#include "transcription/delivery/AppDetectionRule.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class RunningApplications;
class WindowSystem;

// Which delivery rule the application in front needs: typing, the remote-desktop paste keystroke,
// or a terminal's own paste keystroke. Read afresh at every question.
class FrontmostAppClassifier {
public:
    // What is known of the active window; each value may be missing.
    struct AppInfo {
        std::optional<QString> bundleID;    // WM_CLASS instance and class, blank-separated
        std::optional<QString> appName;     // process name of the window's owner
        std::optional<QString> windowTitle; // the window's title
        QStringList names;                  // WM_CLASS instance and class, and the process name
    };

    FrontmostAppClassifier(std::shared_ptr<WindowSystem> windowSystem,
                           std::shared_ptr<RunningApplications> applications);

    AppInfo frontmostAppInfo() const;
    // Each question reads the window in front afresh, or takes what the caller read a moment ago.
    bool shouldUseKeyboardInjection(bool log) const { return shouldUseKeyboardInjection(log, frontmostAppInfo()); }
    bool isRemoteDesktopClient(bool log) const { return isRemoteDesktopClient(log, frontmostAppInfo()); }
    // A terminal emulator in front: the name its table row matched and the key it pastes with.
    struct Terminal {
        QString name;
        AppConstants::TerminalPasteKey pasteKey;
    };
    std::optional<Terminal> terminalApp() const { return terminalApp(frontmostAppInfo()); }
    static bool shouldUseKeyboardInjection(bool log, const AppInfo &info);
    static bool isRemoteDesktopClient(bool log, const AppInfo &info);
    // The first of the window's names (WM_CLASS instance, class, process) that the terminal table lists.
    static std::optional<Terminal> terminalApp(const AppInfo &info);

    static const std::vector<AppDetectionRule> &keyboardInjectionRules();
    static const std::vector<AppDetectionRule> &remoteDesktopRules();

    static bool matches(const AppDetectionRule &rule, const AppInfo &info);
    static std::optional<AppDetectionRule> firstMatch(const std::vector<AppDetectionRule> &rules, const AppInfo &info);

private:
    std::shared_ptr<WindowSystem> m_windowSystem;
    std::shared_ptr<RunningApplications> m_applications;
};
