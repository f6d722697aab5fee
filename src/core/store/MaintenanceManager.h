#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

class LogEntry;
class ManagedObjectContext;
class PersistenceController;
class UserDefaults;

// Removes history entries: those older than the retention period (at launch and when the history
// settings close) and single ones for the history list. A recording file goes with its entry, but
// only after the commit that removed the entry succeeded, only when it lies in a recordings folder
// and bears a recorder's name (never a file the user picked) and only when no remaining entry still
// refers to it.
class MaintenanceManager {
public:
    static constexpr int kDefaultHistoryRetentionDays = 365;

    // The first read makes the manager over PersistenceController::shared() and runs
    // historyCleanup() at once.
    static MaintenanceManager &shared();

    MaintenanceManager(PersistenceController &persistence, UserDefaults &defaults);
    virtual ~MaintenanceManager() = default;

    // Setting "historyRetentionDays": whole days; below 1 keeps the history forever.
    int historyRetentionDays() const;
    void setHistoryRetentionDays(int days);

    // Deletes the entries older than the retention period (in one statement, straight in the store)
    // and then their recordings. Synchronous: the rows and files are gone when it returns.
    virtual void historyCleanup();

    // Deletes the entry from its context and, once that deletion is saved, its recording. Saves
    // unless `skipSave` (the caller then saves the context itself, e.g. after removing many).
    void removeLogEntry(LogEntry &entry, bool skipSave);

    // Removes the file if it exists; failures are logged only.
    static void removeFileIfExists(const QUrl &url);

    // The folders whose files the history may delete: the "saveRecordingsFolder" setting, the
    // default recordings folder and every folder recordings were written to before.
    QStringList recordingsFolders() const;

private:
    enum class Removal { ifExists, single };
    // After a successful commit: removes each file unless it is outside the recordings folders or
    // another entry still refers to it.
    void removeUnusedRecordings(ManagedObjectContext &context, const QStringList &storedURLs, Removal removal) const;

    PersistenceController &m_persistence;
    UserDefaults &m_defaults;
};
