#pragma once

#include "core/diagnostics/RunningProcess.h"
#include "core/diagnostics/SystemDetails.h"

#include <QString>

#include <functional>
#include <optional>

// The diagnostics archive of a problem report, made beside the log file: "ODL_logs.zip" with the
// short log, a copy of the log, the user's running programs and the machine description, as plain
// members. Also the short log on its own. The archive is built under a name of its own and renamed
// into place, so a gathering never sees another's half-made one. Blocks the calling thread while it
// copies and zips. Failures go to the system log and give no result.
class LogArchive {
public:
    static constexpr int kShortLogCharacters = 15000;

    // The application log (LogManager::shared()).
    static LogArchive forApplicationLog();

    explicit LogArchive(QString logFilePath);

    // Writes the last `count` characters (user-perceived characters) of the log to "short_log.txt"
    // beside it and returns its path.
    std::optional<QString> getShortLog(int count) const;
    // Builds "ODL_logs.zip" beside the log and returns its path.
    std::optional<QString> getLogZip() const;

    // The sources of the two generated members (tests replace them).
    std::function<QList<RunningProcess>()> runningProcesses = &RunningProcess::withWindows;
    std::function<SystemDetails()> systemDetails = &SystemDetails::current;

    // The last `count` user-perceived characters of `text` (all of it when shorter).
    static QString lastCharacters(const QString &text, int count);

private:
    QString m_logFilePath;
};
