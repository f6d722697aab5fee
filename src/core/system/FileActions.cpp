/*
 * Implements the file helpers. openAndSelectFile prefers the URL, falls back to the path, checks
 * that the file exists and then hands its absolute path to the platform file revealer. removeFile
 * removes a file, a link or an empty folder and logs each outcome. fileExists rejects a blank path
 * before it touches the disk. Failures are logged through LogManager and are never thrown.
 */
#include "core/system/FileActions.h"

#include "core/LogManager.h"
#include "core/system/SystemServices.h"
#include "platform/FileRevealer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
// What a missing argument reads as in the log.
QString describe(const std::optional<QString> &text)
{
    // A given text appears quoted; an absent one appears as a bare slash.
    return text ? QStringLiteral("\"%1\"").arg(*text) : QStringLiteral("/");
}
QString describe(const std::optional<QUrl> &url)
{
    return url ? url->toString() : QStringLiteral("/");
}
} // namespace

namespace AppHelpers {

bool openAndSelectFile(const std::optional<QString> &fileName, const std::optional<QUrl> &fileURL)
{
    std::optional<QUrl> target = fileURL;
    // An explicit URL wins even when a file name is also given.
    if (!target && fileName)
        target = QUrl::fromLocalFile(*fileName);
    if (!target) {
        LogManager::shared().log(
            LogLevel::error, QStringLiteral("openAndSelectFile() - unable to open provided fileName: %1 or fileURL: %2")
                                 .arg(describe(fileName), describe(fileURL)));
        return false;
    }
    const QString path = target->toLocalFile();
    // A URL that is not a local file gives an empty path and fails here too.
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        LogManager::shared().log(
            LogLevel::error,
            QStringLiteral("openAndSelectFile() - no sucb file: %1, abording!").arg(target->toString()));
        return false;
    }
    // With no revealer the function still returns true: the file exists, but nothing is shown.
    if (const auto revealer = fileRevealer())
        revealer->revealFile(QFileInfo(path).absoluteFilePath());
    return true;
}

void removeFile(const QUrl &fileURL)
{
    const QString path = fileURL.toLocalFile();
    const QFileInfo info(path);
    // A dangling link is still something to remove.
    if (path.isEmpty() || (!info.exists() && !info.isSymLink())) {
        LogManager::shared().log(LogLevel::warning,
                                 QStringLiteral("removeFile() - file does not exist, skipping: %1").arg(path));
        return;
    }
    QString failure;
    // A link to a folder is removed as a link by QFile, not followed into the folder.
    if (info.isDir() && !info.isSymLink()) {
        // Only an empty folder: nothing the user keeps is ever removed in bulk from here.
        if (!QDir().rmdir(path))
            failure = QStringLiteral("the folder is not empty or cannot be removed");
    } else {
        QFile file(path);
        if (!file.remove())
            failure = file.errorString();
    }
    if (!failure.isEmpty()) {
        LogManager::shared().log(LogLevel::error,
                                 QStringLiteral("removeFile() - file %1 not removed, failed with error: %2")
                                     .arg(fileURL.toString(), failure));
    }
}

bool fileExists(const QString &path)
{
    // "   " gives false without asking the file system; a non-blank path is checked exactly as
    // given, spaces included.
    if (path.trimmed().isEmpty())
        return false;
    return QFileInfo::exists(path);
}

} // namespace AppHelpers
