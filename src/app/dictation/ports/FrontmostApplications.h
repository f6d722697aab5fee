#pragma once

#include <QtGlobal>

#include <functional>
#include <optional>

// Which application is in front, and bringing a remembered one back.
class FrontmostApplications {
public:
    virtual ~FrontmostApplications() = default;

    virtual std::optional<qint64> frontmostProcessId() = 0;
    virtual bool isRunning(qint64 pid) = 0;
    // Activates the application's window; `done` runs on the GUI thread with whether it is now in front.
    virtual void activate(qint64 pid, std::function<void(bool activated)> done) = 0;
};
