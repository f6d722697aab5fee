#pragma once

#include "platform/SecretStore.h"

// SecretStore through QtKeychain (libsecret / the Secret Service on D-Bus). The insecure
// plain-text fallback of QtKeychain stays off.
class QtKeychainSecretStore : public SecretStore {
    Q_OBJECT

public:
    explicit QtKeychainSecretStore(QString service, QObject *parent = nullptr);

    void readSecret(const QString &key, Completion completion) override;
    void writeSecret(const QString &key, const QString &secret, Completion completion) override;
    void deleteSecret(const QString &key, Completion completion) override;

private:
    const QString m_service;
};
