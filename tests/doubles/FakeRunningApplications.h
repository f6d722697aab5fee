/*
 * Answers process queries from two test-filled tables: the name list, and a pid map where an
 * absent pid yields nullopt.
 */
#pragma once

#include "platform/RunningApplications.h"

#include <QMap>

class FakeRunningApplications final : public RunningApplications {
public:
    QStringList names;
    QMap<qint64, QString> byPid;

    QStringList processNames() const override { return names; }
    std::optional<QString> processName(qint64 pid) const override
    {
        if (!byPid.contains(pid))
            return std::nullopt;
        return byPid.value(pid);
    }
};
