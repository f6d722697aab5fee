#pragma once

#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

// The two archives of a problem report. Both block the calling thread while they copy and zip: run
// them on a worker.
namespace ReportArchives {
// Settings that carry the account's credentials never go into the backup.
bool isCredentialKey(const QString &key);

// The log archive from `getLogZip` (LogArchive::getLogZip of the application log).
std::optional<QString> gatherLogsData(const std::function<std::optional<QString>()> &getLogZip);

// Writes "ODL_configs/UserDefaultsBackup.plist" in `logsFolder` from `settings` (credentials left out)
// and zips the folder into "UserDefaultsBackup.zip" beside it.
std::optional<QString> gatherConfigData(const QVariantMap &settings, const QString &logsFolder);
} // namespace ReportArchives
