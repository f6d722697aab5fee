/*
 * Declares a RunningApplications that reads process names from a proc tree whose root defaults to
 * /proc and can be given to the constructor.
 */
#pragma once

#include "platform/RunningApplications.h"

#include <QString>

// RunningApplications from /proc: each process's "comm" name.
class ProcRunningApplications final : public RunningApplications {
public:
    explicit ProcRunningApplications(QString procRoot = QStringLiteral("/proc"));

    QStringList processNames() const override;
    std::optional<QString> processName(qint64 pid) const override;

private:
    QString m_procRoot;
};
