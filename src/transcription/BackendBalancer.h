#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

// One transcription server. Records are shared between the server list and the requests that use
// them, so marking a record offline is seen by the next selection.
struct BackendBalancer {
    QString uuid;
    QString name;
    QString url;
    bool isOnline = true;

    QJsonObject toJson() const;
    // Needs "uuid", "name" and "url" as strings; a missing or unreadable "isOnline" is true.
    static std::optional<BackendBalancer> fromJson(const QJsonObject &object);

    friend bool operator==(const BackendBalancer &a, const BackendBalancer &b) { return a.uuid == b.uuid; }
};

using BackendBalancerPtr = std::shared_ptr<BackendBalancer>;
using BackendBalancerList = QList<BackendBalancerPtr>;

namespace BackendBalancers {

// The stored "balancers" text: a JSON array of records. Any unreadable record empties the list.
BackendBalancerList fromStoredText(const QString &text);
QString storedText(const BackendBalancerList &list);
// The backend's "balancers" elements: every complete object, online, in order; others are left out.
BackendBalancerList fromBackendElements(const QJsonArray &elements);

} // namespace BackendBalancers
