/*
 * Produces the two archives attached to a problem report. gatherLogsData only wraps the caller's
 * log-zip function with logging. gatherConfigData writes the settings, minus credential keys, as a
 * plist inside a temporary work folder and zips that folder. It then renames the plist and the zip
 * to their fixed names. Every failure after the logs-folder check is logged through configFailure
 * and turns into an empty result, and QTemporaryDir removes the work folder when it goes out of
 * scope.
 */
#include "support/ReportArchives.h"

#include "core/LogManager.h"
#include "core/diagnostics/FileManager.h"
#include "support/PropertyListWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QUrl>

#include <filesystem>
#include <system_error>

namespace {
void log(LogLevel level, const QString &text)
{
    LogManager::shared().log(level, text);
}

// Moves `from` to `to`, replacing it in one step; the error's text when that failed.
std::optional<QString> renameReplacing(const QString &from, const QString &to)
{
    std::error_code error;
    // The error_code overload reports failure instead of throwing. On POSIX an existing
    // non-directory target is replaced, so a new backup overwrites the previous one.
    std::filesystem::rename(QFile::encodeName(from).toStdString(), QFile::encodeName(to).toStdString(), error);
    if (!error)
        return std::nullopt;
    return QStringLiteral("cannot move %1 to %2: %3").arg(from, to, QString::fromStdString(error.message()));
}

// Always returns nullopt, so a caller can log and return the empty result in one statement.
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
    // An empty function counts as a failure, the same as a function that returns no path.
    std::optional<QString> zip = getLogZip ? getLogZip() : std::nullopt;
    if (zip)
        log(LogLevel::info, QStringLiteral("gatherLogsData() -logsZipURL: ") + QUrl::fromLocalFile(*zip).toString());
    else
        log(LogLevel::error, QStringLiteral("gatherLogsData() - failed to get zip file from LogManager"));
    return zip;
}

std::optional<QString> gatherConfigData(const QVariantMap &settings, const QString &logsFolder)
{
    // A missing logs folder returns nothing, without logging and without creating anything.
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
    // Credential keys are erased from a copy, so the caller's map keeps them.
    QVariantMap copy = settings;
    for (auto it = copy.begin(); it != copy.end();) {
        if (isCredentialKey(it.key()))
            it = copy.erase(it);
        else
            ++it;
    }
    // Built under names of its own and renamed into place: another gathering never finds it half made.
    QTemporaryDir work(logsFolder + QStringLiteral("/ODL_configs.XXXXXX"));
    if (!work.isValid())
        return configFailure(work.errorString());
    const QString workBackup = work.filePath(QStringLiteral("UserDefaultsBackup.plist"));
    QSaveFile file(workBackup);
    if (!file.open(QIODevice::WriteOnly) || file.write(PropertyListWriter::xml(copy)) < 0 || !file.commit())
        return configFailure(file.errorString());

    // The zip sits beside the work folder, named after it plus ".zip", so it is never inside the
    // folder being zipped.
    const QString part = work.path() + QStringLiteral(".zip");
    // The zip is made while the plist is still in the work folder, so the archive contains it.
    if (const auto error = FileManager::zipFolder(work.path(), part)) {
        QFile::remove(part);
        return configFailure(error->localizedDescription);
    }
    if (const auto error = renameReplacing(workBackup, backup)) {
        QFile::remove(part);
        return configFailure(*error);
    }
    log(LogLevel::info, QStringLiteral("gatherConfigData() - UserDefaults data saved to: ") + backup);
    // The archive moves into place only after the plist has. Each failure on the way deletes the
    // partial zip, so no half-made archive keeps the final name.
    if (const auto error = renameReplacing(part, archive)) {
        QFile::remove(part);
        return configFailure(*error);
    }
    log(LogLevel::info, QStringLiteral("gatherConfigData() - Config folder zipped at: ") + archive);
    return archive;
}

} // namespace ReportArchives
