/*
 * Shared helpers for the Files tests. FilesSideEffects builds a FilesMenuEnvironment whose
 * callbacks record, in its own lists, what a Files window does to the rest of the application:
 * history entries, alert statuses, sounds and started request ids. Tests assert on these lists,
 * and can report the connection as offline through online. writeFile creates test audio files, and
 * sha256Of computes the digest an upload is expected to send.
 */
#pragma once

#include "files/FilesMenuViewModel.h"
#include "transcription/AudioUploadManager.h"
#include "transcription/BalancingManager.h"

#include "core/UserDefaults.h"

#include <QCryptographicHash>
#include <QFile>
#include <QList>
#include <QStringList>

#include <memory>

// What one Files window did to the rest of the application: history entries, alerts, sounds.
struct FilesSideEffects {
    struct Entry {
        HistoryManagerLogLevel level;
        QString message;
        QString filePath;
        QUuid requestId;
    };
    QList<Entry> history;
    QList<std::optional<qint64>> alertStatuses;
    QStringList sounds;
    QList<QUuid> initiated;
    bool online = true;

    // Every callback captures this, so the FilesSideEffects must outlive any model built from the
    // returned environment. Assigning a new value to it keeps the same object, so the callbacks
    // stay valid.
    FilesMenuEnvironment environment()
    {
        FilesMenuEnvironment environment;
        // Reads online at call time, so changing it after the environment is built still takes
        // effect.
        environment.internetAvailable = [this] { return online; };
        environment.requestInitiated = [this](const QUuid &id) { initiated.append(id); };
        environment.history = [this](HistoryManagerLogLevel level, const QString &message, const QString &path,
                                     const QUuid &id) {
            history.append({level, message, path, id});
        };
        // Only the status is kept; the alert's error object is ignored.
        environment.showError = [this](const AlertError &, std::optional<qint64> status) {
            alertStatuses.append(status);
        };
        environment.playEventSound = [this](const QString &name) { sounds.append(name); };
        environment.systemAudioAvailable = [] { return true; };
        return environment;
    }

    // Returns how many recorded history entries have the given level.
    int count(HistoryManagerLogLevel level) const
    {
        int n = 0;
        for (const Entry &entry : history)
            n += entry.level == level ? 1 : 0;
        return n;
    }
};

// Returns an empty string when the file cannot be opened. Otherwise it returns the same path; the
// number of bytes written is not checked.
inline QString writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(bytes);
    return path;
}

// Reads the whole file into memory and returns the lowercase hex SHA-256, or an empty string if
// the file cannot be opened.
inline QString sha256Of(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex());
}
