#pragma once

#include "platform/SecretStore.h"

#include <QMap>
#include <QStringList>

#include <deque>

// An in-memory secret store. Completions run from the event loop, like the real store's; with
// `holdReads` the reads wait until releaseReads(). `available` false answers every call as a
// session without a Secret Service does.
class FakeSecretStore : public SecretStore {
    Q_OBJECT

public:
    using SecretStore::SecretStore;

    void readSecret(const QString &key, Completion completion) override;
    void writeSecret(const QString &key, const QString &secret, Completion completion) override;
    void deleteSecret(const QString &key, Completion completion) override;

    void releaseReads();

    QMap<QString, QString> items;
    bool available = true;
    bool holdReads = false;
    QStringList operations; // "read key", "write key", "delete key" in call order

private:
    void finishLater(Completion completion, Result result);

    std::deque<std::pair<QString, Completion>> m_heldReads;
};
