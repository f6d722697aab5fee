#pragma once

#include "core/HistoryManagerLogLevel.h"

#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>

class ManagedObjectContext;

// Writes the history entries (LogEntry rows) of the user's requests.
class HistoryManager {
public:
    // Uses the view context of PersistenceController::shared(); made on first use.
    static HistoryManager &shared();

    explicit HistoryManager(ManagedObjectContext &defaultContext);

    // Inserts one entry (the message, the level's number, the recording, its duration, the request
    // and the current time) into `viewContext` (else the default context) and saves it unless
    // `skipSave`. An entry that fails validation is logged and dropped, so it cannot block later
    // saves. Callable from any thread: the row work always runs on the context's thread (queued
    // when the caller is elsewhere). Failures are logged only.
    void log(HistoryManagerLogLevel level, const QString &message, const std::optional<QUrl> &fileURL,
             const QUuid &requestID, ManagedObjectContext *viewContext = nullptr, bool skipSave = false);

    // The recording's duration as "m:ss", or "h:mm:ss" from one hour on; "0:00" without a
    // readable file.
    static QString durationString(const std::optional<QUrl> &fileURL);
    // The same text for a number of seconds (not finite or negative counts as 0).
    static QString durationString(double seconds);

    ManagedObjectContext &defaultContext() const { return m_defaultContext; }

private:
    void write(HistoryManagerLogLevel level, const QString &message, const std::optional<QUrl> &fileURL,
               const QUuid &requestID, ManagedObjectContext &context, bool skipSave);

    ManagedObjectContext &m_defaultContext;
};
