#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// The user's secret store (the Secret Service on Linux). Every operation is asynchronous: the
// completion runs later on this object's thread, never inside the call.
class SecretStore : public QObject {
    Q_OBJECT

public:
    enum class Status {
        ok,          // done; a read found the secret
        notFound,    // a read or delete found no secret under the key
        unavailable, // no secret store answers (no Secret Service, locked and refused, ...)
        failed,      // the store answered with an error
    };

    struct Result {
        Status status = Status::failed;
        std::optional<QString> secret; // the secret of a successful read
        QString errorText;             // the store's own text; never holds the secret
    };

    using Completion = std::function<void(const Result &)>;

    using QObject::QObject;

    virtual void readSecret(const QString &key, Completion completion) = 0;
    // Creates the item or replaces its value.
    virtual void writeSecret(const QString &key, const QString &secret, Completion completion) = 0;
    virtual void deleteSecret(const QString &key, Completion completion) = 0;

    // QtKeychain over the Secret Service, items named by `service` and the key. It never falls
    // back to a file in the clear.
    static std::unique_ptr<SecretStore> createDefault(const QString &service);
};
