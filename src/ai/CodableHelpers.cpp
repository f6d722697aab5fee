/*
 * Holds the untyped file halves of the list helpers: reading bytes while telling a missing file
 * from an unreadable one, the two log lines a failed load produces, and an atomic save. The log
 * texts name retrieveArray and persistArray because those templates are the callers.
 */
#include "ai/CodableHelpers.h"

#include "core/LogManager.h"

#include <QFile>
#include <QSaveFile>

namespace CodableHelpers {

std::variant<QByteArray, FileMissing, QString> readFile(const QString &path)
{
    QFile file(path);
    // The existence check comes before open so retrieveArray can log a missing file as a warning
    // and an unreadable one as an error.
    if (!file.exists())
        return FileMissing{};
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();
    return file.readAll();
}

void logMissing(const QString &path)
{
    LogManager::shared().log(LogLevel::warning, QStringLiteral("CodableHelpers.retrieveArray() - failed to load ") +
                                                    path + QStringLiteral(", will treat it as empty!"));
}

void logLoadError(const QString &path, const QString &error)
{
    LogManager::shared().log(LogLevel::error, QStringLiteral("CodableHelpers.retrieveArray() - error loading ") + path +
                                                  QStringLiteral(", error: ") + error);
}

void writeFile(const QString &path, const QByteArray &data)
{
    // QSaveFile writes to a temporary file and replaces path only on commit, so a failed write
    // leaves the old list in place.
    QSaveFile file(path);
    const auto fail = [&path](const QString &error) {
        LogManager::shared().log(LogLevel::error, QStringLiteral("CodableHelpers.persistArray() - error saving ") +
                                                      path + QStringLiteral(", error: ") + error);
    };
    if (!file.open(QIODevice::WriteOnly)) {
        fail(file.errorString());
        return;
    }
    // The lists name the account's servers: the owner's business only.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // A short write is a failure as well, and the || then skips commit, so the temporary file is
    // discarded instead of replacing the list.
    if (file.write(data) != data.size() || !file.commit())
        fail(file.errorString());
}

} // namespace CodableHelpers
