/*
 * Declares the adapter that finds and restores the application in front. It shares ownership of
 * the window system and waits one second by default for an activation to show.
 */
#pragma once

#include "app/dictation/ports/FrontmostApplications.h"

#include <chrono>
#include <memory>

class WindowSystem;

// The application in front and bringing one back, through the window manager (EWMH).
class WindowSystemFrontmostApplications : public FrontmostApplications {
public:
    explicit WindowSystemFrontmostApplications(std::shared_ptr<WindowSystem> windowSystem,
                                               std::chrono::milliseconds activationTimeout = std::chrono::seconds(1));

    std::optional<qint64> frontmostProcessId() override;
    bool isRunning(qint64 pid) override;
    void activate(qint64 pid, std::function<void(bool activated)> done) override;

private:
    std::shared_ptr<WindowSystem> m_windowSystem;
    // The longest wait for the window manager to report the window active before activate reports
    // its result.
    std::chrono::milliseconds m_activationTimeout;
};
