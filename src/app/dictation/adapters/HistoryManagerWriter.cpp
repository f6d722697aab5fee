/*
 * Writes history through HistoryManager and reads the latest row straight from the view context.
 * newestEntry sorts LogEntry rows by timestamp, newest first, and takes only one. A store failure
 * comes back as FetchError, no rows as an empty optional, and otherwise the row's request ID and
 * file path.
 */
#include "app/dictation/adapters/HistoryManagerWriter.h"

#include "core/store/HistoryManager.h"
#include "core/store/LogEntry.h"
#include "core/store/ManagedObjectContext.h"

HistoryManagerWriter::HistoryManagerWriter(HistoryManager &history, ManagedObjectContext &viewContext)
    : m_history(history), m_viewContext(viewContext)
{
}

void HistoryManagerWriter::log(HistoryManagerLogLevel level, const QString &message,
                               const std::optional<QString> &filePath, const QUuid &requestId)
{
    std::optional<QUrl> url;
    if (filePath)
        url = QUrl::fromLocalFile(*filePath);
    m_history.log(level, message, url, requestId);
}

std::variant<std::optional<HistoryWriter::Entry>, HistoryWriter::FetchError> HistoryManagerWriter::newestEntry()
{
    FetchRequest request = LogEntry::fetchRequest();
    request.sortDescriptors = {SortDescriptor{QStringLiteral("timestamp"), false}};
    request.fetchLimit = 1;
    auto result = m_viewContext.fetch<LogEntry>(request);
    if (const auto *error = std::get_if<StoreError>(&result))
        return FetchError{error->description()};
    const auto &rows = std::get<std::vector<std::shared_ptr<LogEntry>>>(result);
    if (rows.empty())
        return std::optional<Entry>();
    const auto &row = rows.front();
    Entry entry;
    // A URL that isn't a local file leaves filePath unset rather than failing.
    if (const std::optional<QUrl> url = row->fileURL(); url && url->isLocalFile())
        entry.filePath = url->toLocalFile();
    entry.requestId = row->requestID();
    return std::optional<Entry>(entry);
}
