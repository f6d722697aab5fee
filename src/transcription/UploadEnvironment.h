#pragma once

#include "core/HistoryManagerLogLevel.h"

#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

class BalancingManager;

// What an upload manager takes from the rest of the application. Every member may stay empty:
// no token sends "Bearer " alone, no network check counts as online, no history writer writes none.
struct UploadEnvironment {
    BalancingManager *balancing = nullptr; // none: BalancingManager::shared()
    std::function<std::optional<QString>()> token;
    std::function<bool()> internetAvailable;
    std::function<void(HistoryManagerLogLevel level, const QString &message, const QString &filePath,
                       const QUuid &requestId)>
        history;
    int recordingTimeoutMs = 120'000;
    int fileTimeoutMs = 60'000;
    bool measureLatency = true;
};
