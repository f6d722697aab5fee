#pragma once

#include <QStringList>

#include <memory>
#include <optional>

// Names of the processes running in this session.
class RunningApplications {
public:
    virtual ~RunningApplications() = default;

    // The executable names (as the kernel reports them, e.g. "gxneur") of the running processes.
    virtual QStringList processNames() const = 0;
    // The executable name of one process; none when it is gone or cannot be read.
    virtual std::optional<QString> processName(qint64 pid) const = 0;

    static std::unique_ptr<RunningApplications> create();
};
