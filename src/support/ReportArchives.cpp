#include "support/ReportArchives.h"

#include "core/LogManager.h"
#include "core/diagnostics/FileManager.h"
#include "support/PropertyListWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

namespace {
void log(LogLevel level, const QString &text)
{
    LogManager::shared().log(level, text);
}

std::optional<QString> configFailure(const QString &description)
{
    log(LogLevel::error, QStringLiteral("gatherConfigData() - Error creating or zipping config data: ") + description);
    return std::nullopt;
}
} // namespace

namespace ReportArchives {

bool isCredentialKey(const QString &key)
{
    return key == QLatin1String("token") || key == QLatin1String("userDetailsResponse");
}

std::optional<QString> gatherLogsData(const std::function<std::optional<QString>()> &getLogZip)
{
    log(LogLevel::info, QStringLiteral("gatherLogsData() - gathering report data"));
    std::optional<QString> zip = getLogZip ? getLogZip() : std::nullopt;
    if (zip)
        log(LogLevel::info, QStringLiteral("gatherLogsData() -logsZipURL: ") + QUrl::fromLocalFile(*zip).toString());
    else
        log(LogLevel::error, QStringLiteral("gatherLogsData() - failed to get zip file from LogManager"));
    return zip;
}

std::optional<QString> gatherConfigData(const QVariantMap &settings, const QString &logsFolder)
{
    if (!QFileInfo(logsFolder).isDir())
        return std::nullopt;
    const QString folder = logsFolder + QStringLiteral("/ODL_configs");
    const QString backup = folder + QStringLiteral("/UserDefaultsBackup.plist");
    const QString archive = logsFolder + QStringLiteral("/UserDefaultsBackup.zip");

    if (!QFileInfo(folder).isDir()) {
        if (!QDir().mkpath(folder))
            return configFailure(QStringLiteral("cannot create ") + folder);
        log(LogLevel::info, QStringLiteral("gatherConfigData() - Created config folder at: ") + folder);
    }
    QVariantMap copy = settings;
    for (auto it = copy.begin(); it != copy.end();) {
        if (isCredentialKey(it.key()))
            it = copy.erase(it);
        else
            ++it;
    }
    QSaveFile file(backup);
    if (!file.open(QIODevice::WriteOnly) || file.write(PropertyListWriter::xml(copy)) < 0 || !file.commit())
        return configFailure(file.errorString());
    log(LogLevel::info, QStringLiteral("gatherConfigData() - UserDefaults data saved to: ") + backup);

    if (QFileInfo::exists(archive) && !QFile::remove(archive))
        return configFailure(QStringLiteral("cannot remove ") + archive);
    if (const auto error = FileManager::zipFolder(folder, archive))
        return configFailure(error->localizedDescription);
    log(LogLevel::info, QStringLiteral("gatherConfigData() - Config folder zipped at: ") + archive);
    return archive;
}

} // namespace ReportArchives
