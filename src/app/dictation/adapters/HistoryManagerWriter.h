#pragma once

#include "app/dictation/ports/HistoryWriter.h"

class HistoryManager;
class ManagedObjectContext;

// History rows through the store's HistoryManager; the newest row from the view context.
class HistoryManagerWriter : public HistoryWriter {
public:
    HistoryManagerWriter(HistoryManager &history, ManagedObjectContext &viewContext);

    void log(HistoryManagerLogLevel level, const QString &message, const std::optional<QString> &filePath,
             const QUuid &requestId) override;
    std::variant<std::optional<Entry>, FetchError> newestEntry() override;

private:
    HistoryManager &m_history;
    ManagedObjectContext &m_viewContext;
};
