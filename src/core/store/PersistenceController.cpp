/*
 * Opens the store through PersistentStore::openOrRecover, builds the view context on it and gives
 * shortcuts without an identifier a new one before other code reads them. When opening reported a
 * problem, the cause goes to the log, and one user message goes to a process-wide notice. The
 * message's wording depends on whether the damaged file was moved aside. The notice keeps the
 * message until a handler is installed, then hands it over, queued to the application's thread
 * when reported from another. Background contexts are separate contexts on the same shared store
 * object.
 */
#include "core/store/PersistenceController.h"

#include "core/AppConstants.h"
#include "core/Localization.h"
#include "core/LogManager.h"
#include "core/store/UserShortcut.h"

#include <QCoreApplication>
#include <QThread>

namespace {
// Process-wide state of the problem message: the installed handler and at most one undelivered
// message. A second report made before any handler exists replaces the first.
struct ProblemNotice {
    std::function<void(const QString &)> handler;
    std::optional<QString> pending;
};

ProblemNotice &problemNotice()
{
    static ProblemNotice notice;
    return notice;
}

void log(LogLevel level, const QString &text)
{
    LogManager::shared().log(level, text);
}
} // namespace

PersistenceController &PersistenceController::shared()
{
    static PersistenceController controller(false);
    return controller;
}

PersistenceController::PersistenceController(bool inMemory)
{
    build(inMemory ? PersistentStore::kInMemoryPath : defaultStorePath());
}

PersistenceController::PersistenceController(const QString &storePath)
{
    build(storePath);
}

PersistenceController::~PersistenceController() = default;

QString PersistenceController::defaultStorePath()
{
    return AppConstants::appSupportFolder() + QStringLiteral("/Persistence.sqlite");
}

void PersistenceController::build(const QString &storePath)
{
    auto outcome = PersistentStore::openOrRecover(storePath);
    m_store = outcome.store;
    // A problem is reported even when a usable store came back. A non-empty movedAsidePath means
    // the damaged file was moved aside. An empty one means the file was left as it was and the
    // session runs without it.
    if (outcome.problem) {
        QString what;
        QString message;
        if (!outcome.movedAsidePath.isEmpty()) {
            what = QStringLiteral("moved the damaged store file to ") + outcome.movedAsidePath +
                   QStringLiteral(" and started a new store");
            message = localized("Ordella could not read its database and started a new one. The old file was kept "
                                "as \"%1\".",
                                "Shown once when the stored shortcuts and history could not be opened")
                          .arg(outcome.movedAsidePath);
        } else {
            what = QStringLiteral("running without a store file this session; ") + storePath +
                   QStringLiteral(" was left untouched");
            message = localized("Ordella could not open its database \"%1\". Changes to shortcuts and history will "
                                "not be kept until the next start.",
                                "Shown once when the stored shortcuts and history could not be opened")
                          .arg(storePath);
        }
        log(LogLevel::error, QStringLiteral("PersistenceController.init() - Unresolved error ") +
                                 outcome.problem->description() + QStringLiteral(", ") + what);
        reportStoreProblem(message);
    }

    m_viewContext = std::make_unique<ManagedObjectContext>(m_store);
    // When build() runs on another thread, for example when shared() is first reached from a
    // worker, the context is moved so the view context belongs to the application's thread. With
    // no application object it stays where it was made.
    if (auto *app = QCoreApplication::instance(); app && m_viewContext->thread() != app->thread())
        m_viewContext->moveToThread(app->thread());
    m_viewContext->setAutomaticallyMergesChangesFromParent(true);
    // Runs on every build, so readers after construction find every shortcut row with a UUID,
    // unless the fetch or the save below failed.
    validateAndRepairUserShortcuts(*m_viewContext);
}

std::unique_ptr<ManagedObjectContext> PersistenceController::newBackgroundContext() const
{
    return std::make_unique<ManagedObjectContext>(m_store);
}

void PersistenceController::validateAndRepairUserShortcuts(ManagedObjectContext &context)
{
    auto fetched = context.fetch<UserShortcut>();
    if (auto *error = std::get_if<StoreError>(&fetched)) {
        log(LogLevel::error, QStringLiteral("validateAndRepairUserShortcuts() - Failed to validate/repair "
                                            "UserShortcuts: ") +
                                 error->description());
        return;
    }
    int repaired = 0;
    for (const auto &shortcut : std::get<std::vector<std::shared_ptr<UserShortcut>>>(fetched)) {
        if (shortcut->uuid())
            continue;
        shortcut->setUuid(QUuid::createUuid());
        ++repaired;
        log(LogLevel::warning,
            QStringLiteral("validateAndRepairUserShortcuts() - Found UserShortcut with nil UUID, assigned new UUID"));
    }
    // Nothing changed, so no save is made.
    if (repaired == 0)
        return;
    if (auto error = context.save()) {
        log(LogLevel::error, QStringLiteral("validateAndRepairUserShortcuts() - Failed to validate/repair "
                                            "UserShortcuts: ") +
                                 error->description());
        return;
    }
    log(LogLevel::info,
        QStringLiteral("validateAndRepairUserShortcuts() - Repaired %1 UserShortcut(s) with nil UUID").arg(repaired));
}

void PersistenceController::setStoreProblemHandler(std::function<void(const QString &message)> handler)
{
    auto &notice = problemNotice();
    notice.handler = std::move(handler);
    // A message reported earlier is delivered at once, on the thread installing the handler, and
    // cleared so it is shown only once. Installing an empty handler keeps it waiting.
    if (notice.handler && notice.pending) {
        const QString message = *notice.pending;
        notice.pending.reset();
        notice.handler(message);
    }
}

void PersistenceController::reportStoreProblem(const QString &message)
{
    auto &notice = problemNotice();
    if (!notice.handler) {
        notice.pending = message;
        return;
    }
    // From another thread the call is queued to the application's thread. The lambda holds its own
    // copy of the handler, so replacing the handler later does not change where this message goes.
    // Without an application object the handler runs directly.
    auto *app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread())
        QMetaObject::invokeMethod(
            app, [handler = notice.handler, message] { handler(message); }, Qt::QueuedConnection);
    else
        notice.handler(message);
}
