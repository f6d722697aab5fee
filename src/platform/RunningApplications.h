#pragma once

#include <QStringList>

#include <memory>

// Names of the processes running in this session.
class RunningApplications {
public:
    virtual ~RunningApplications() = default;

    // The executable names (as the kernel reports them, e.g. "gxneur") of the running processes.
    virtual QStringList processNames() const = 0;

    static std::unique_ptr<RunningApplications> create();
};
