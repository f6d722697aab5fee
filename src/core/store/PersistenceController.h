#pragma once

#include "core/store/ManagedObjectContext.h"
#include "core/store/PersistentStore.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

// The store stack: the "Persistence" store file and its main-thread context, which every view and
// manager shares. A store file that cannot be used never stops the application: a damaged file is
// moved aside and a fresh store started, anything else runs on an in-memory store; either way the
// log says why and the user is told once (setStoreProblemHandler).
class PersistenceController {
public:
    // Built on first read with the application's store file; lives for the process.
    static PersistenceController &shared();

    // With true the store lives in memory only and nothing is written.
    explicit PersistenceController(bool inMemory);
    // The store file at `storePath` (tests, benchmarks).
    explicit PersistenceController(const QString &storePath);
    ~PersistenceController();
    PersistenceController(const PersistenceController &) = delete;
    PersistenceController &operator=(const PersistenceController &) = delete;

    // "Persistence.sqlite" in the application data folder.
    static QString defaultStorePath();

    // The main-thread context; merges the saves of background contexts.
    ManagedObjectContext &viewContext() const { return *m_viewContext; }
    // A context of its own on the same store, for work that must not disturb the view context's
    // objects (history clean-up). Used on the calling thread.
    std::unique_ptr<ManagedObjectContext> newBackgroundContext() const;
    PersistentStore &store() const { return *m_store; }

    // Gives every UserShortcut row without an identifier a new one and saves directly.
    static void validateAndRepairUserShortcuts(ManagedObjectContext &context);

    // Receives, on the main thread, the one message telling the user that the stored data could
    // not be opened. A message raised before a handler exists is delivered when one is installed.
    static void setStoreProblemHandler(std::function<void(const QString &message)> handler);

private:
    void build(const QString &storePath);
    static void reportStoreProblem(const QString &message);

    std::shared_ptr<PersistentStore> m_store;
    std::unique_ptr<ManagedObjectContext> m_viewContext;
};
