#pragma once

#include "core/HistoryManagerLogLevel.h"

#include <QString>
#include <QUuid>

#include <optional>
#include <variant>

// Writes history rows and finds the newest one.
class HistoryWriter {
public:
    struct Entry {
        std::optional<QString> filePath;
        std::optional<QUuid> requestId;
    };
    struct FetchError {
        QString description;
    };

    virtual ~HistoryWriter() = default;

    virtual void log(HistoryManagerLogLevel level, const QString &message, const std::optional<QString> &filePath,
                     const QUuid &requestId) = 0;
    // The newest entry of any level; none when the history is empty.
    virtual std::variant<std::optional<Entry>, FetchError> newestEntry() = 0;
};
