#pragma once

#include <QJsonArray>

#include <functional>

// Where the user-information refresh hands the lists of its reply. Each target gets only the
// complete elements of its list, as JSON objects in the reply's order; an empty target drops its list.
//  - setAIModels: {"name", "model": text, "languages": [text]; optional "providerType", "providerName": text,
//    "features": [text]} (IntelligenceManager.aiModelItems)
//  - setAIServers: {"uuid", "name", "url": text, "models": [text]} (IntelligenceManager.aiServerItems)
//  - setBalancers: {"uuid", "name", "url": text}, every one online; the receiver also stamps its
//    last refresh date (BalancingManager.balancers and lastRefreshDate)
// Servers whose "url" is neither https nor on this machine are left out: they would receive the token.
struct UserInfoTargets {
    std::function<void(const QJsonArray &)> setAIModels;
    std::function<void(const QJsonArray &)> setAIServers;
    std::function<void(const QJsonArray &)> setBalancers;
};
