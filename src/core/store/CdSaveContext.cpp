/*
 * Saves a ManagedObjectContext with logging at every step, and after each successful save runs a
 * hook that the application installs. cdSaveContext moves the work onto the context's own thread
 * and skips contexts that have no changes. cdSaveContextBody logs deleted objects it finds among
 * the inserted and updated ones, validates, saves, and then either refreshes the objects on
 * failure or calls the hook on success. The hook is shared state behind a mutex;
 * setUpdateCachedUserShortcutsHook sets it, and each successful save reads it.
 */
#include "core/store/CdSaveContext.h"

#include "core/LogManager.h"
#include "core/store/ManagedObjectContext.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <mutex>

namespace {
// Function-local statics are built on first use, so the mutex and the hook exist before any caller
// touches them.
std::mutex &hookMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::function<void()> &cachedShortcutsHook()
{
    static std::function<void()> hook;
    return hook;
}

void log(LogLevel level, const QString &text)
{
    LogManager::shared().log(level, text);
}

void refreshCachedUserShortcuts()
{
    // The hook is copied under the lock and called after the lock is released, so the mutex is
    // never held while the hook runs.
    std::function<void()> hook;
    {
        std::lock_guard lock(hookMutex());
        hook = cachedShortcutsHook();
    }
    if (!hook) {
        log(LogLevel::error, QStringLiteral("unwrappedAppDelegate() - AppDelegate.shared is nil. Make sure it's "
                                            "assigned in applicationDidFinishLaunching."));
        return;
    }
    auto *app = QCoreApplication::instance();
    // Off the application's thread, the hook is posted there and this save does not wait for it;
    // with no application, it runs on the calling thread.
    if (app && QThread::currentThread() != app->thread())
        QMetaObject::invokeMethod(app, hook, Qt::QueuedConnection);
    else
        hook();
}
} // namespace

namespace AppHelpers {

void setUpdateCachedUserShortcutsHook(std::function<void()> hook)
{
    std::lock_guard lock(hookMutex());
    cachedShortcutsHook() = std::move(hook);
}

bool cdSaveContext(ManagedObjectContext *context, const QString &caller)
{
    const QString prefix = QStringLiteral("cdSaveContext() - caller: ") + caller;
    if (!context) {
        log(LogLevel::error, prefix + QStringLiteral(" - error: NSManagedObjectContext == nil"));
        return false;
    }
    // A context with no changes counts as success, and neither save nor the hook is called.
    if (context->thread() == QThread::currentThread()) {
        if (!context->hasChanges())
            return true;
        return cdSaveContextBody(*context, caller);
    }
    // The context belongs to another thread: run there and wait, as a perform-and-wait would.
    bool saved = false;
    // BlockingQueuedConnection needs the context's thread to run an event loop; the lambda writes
    // saved by reference, which stays valid because this call waits.
    QMetaObject::invokeMethod(
        context, [&] { saved = !context->hasChanges() || cdSaveContextBody(*context, caller); },
        Qt::BlockingQueuedConnection);
    return saved;
}

bool cdSaveContextBody(ManagedObjectContext &context, const QString &caller)
{
    const QString prefix = QStringLiteral("cdSaveContext() - caller: ") + caller;
    const auto inserted = context.insertedObjects();
    const auto updated = context.updatedObjects();
    for (const auto &object : inserted) {
        if (object->isDeleted())
            log(LogLevel::warning,
                prefix + QStringLiteral(" - found deleted object in insertedObjects: ") + object->description());
    }
    for (const auto &object : updated) {
        if (object->isDeleted())
            log(LogLevel::warning,
                prefix + QStringLiteral(" - found deleted object in updatedObjects: ") + object->description());
    }
    log(LogLevel::debug, prefix + QStringLiteral(" - about to save context with %1 inserted, %2 updated, %3 deleted "
                                                 "objects")
                                      .arg(inserted.size())
                                      .arg(updated.size())
                                      .arg(context.deletedObjects().size()));

    bool valid = true;
    // Every non-deleted registered object is checked, so all validation errors are logged before
    // the save is abandoned.
    for (const auto &object : context.registeredObjects()) {
        if (object->isDeleted())
            continue;
        if (auto why = object->validateForUpdate()) {
            valid = false;
            log(LogLevel::error, prefix + QStringLiteral(" - validation error for object ") + object->description() +
                                     QStringLiteral(": ") + *why);
        }
    }
    if (!valid) {
        log(LogLevel::error, prefix + QStringLiteral(" - aborting save due to validation errors"));
        return false;
    }

    if (auto error = context.save()) {
        log(LogLevel::error, prefix + QStringLiteral(" - save failed with NSError: ") + error->description() +
                                 QStringLiteral(", userInfo: {code: %1}").arg(error->code));
        for (const auto &detail : error->details)
            log(LogLevel::error,
                prefix + QStringLiteral(" - detailed error: ") + detail + QStringLiteral(", object: unknown"));
        log(LogLevel::warning, prefix + QStringLiteral(" - attempting recovery by refreshing objects"));
        // A failed save runs refreshAllObjects and returns false without calling the hook.
        context.refreshAllObjects();
        return false;
    }
    refreshCachedUserShortcuts();
    return true;
}

} // namespace AppHelpers
