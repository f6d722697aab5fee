#include "account/AccountTokenStore.h"

#include "core/AppConstants.h"
#include "core/LogManager.h"
#include "core/UserDefaults.h"
#include "core/alerts/Toasts.h"
#include "platform/SecretStore.h"

#include <QCoreApplication>
#include <QTimer>

namespace {

void log(LogLevel level, const QString &message)
{
    LogManager::shared().log(level, message);
}

QString statusText(SecretStore::Status status)
{
    switch (status) {
    case SecretStore::Status::ok:
        return QStringLiteral("ok");
    case SecretStore::Status::notFound:
        return QStringLiteral("not found");
    case SecretStore::Status::unavailable:
        return QStringLiteral("unavailable");
    case SecretStore::Status::failed:
        return QStringLiteral("failed");
    }
    return QString();
}

QString secretStorageMessage()
{
    return QCoreApplication::translate("AccountTokenStore",
                                       "The system keyring is not available. You stay logged in until Ordella quits; "
                                       "your login is not saved.");
}

} // namespace

AccountTokenStore &AccountTokenStore::shared()
{
    // Lives for the process, like the keyring session it talks to.
    static AccountTokenStore *const instance = [] {
        auto *store = new AccountTokenStore(SecretStore::createDefault(AppConstants::bundleIdentifier()),
                                            UserDefaults::standard());
        QObject::connect(store, &AccountTokenStore::secretStorageUnavailable, store, [] {
            ODLToastRequest request;
            request.messageText = secretStorageMessage();
            request.warningLevel = ODLToastViewWarningLevel::warning;
            AppHelpers::showODLToast(request);
        });
        QObject::connect(store, &AccountTokenStore::tokenRemovalFailed, store, [](RemovalFailure failure) {
            ODLToastRequest request;
            request.messageText = removalFailureMessage(failure);
            request.warningLevel = ODLToastViewWarningLevel::warning;
            AppHelpers::showODLToast(request);
        });
        store->load();
        return store;
    }();
    return *instance;
}

QString AccountTokenStore::removalFailureMessage(RemovalFailure failure)
{
    switch (failure) {
    case RemovalFailure::keyring:
        return QCoreApplication::translate("AccountTokenStore",
                                           "You are logged out, but your login could not be removed from the system "
                                           "keyring. Ordella will remove it at the next start.");
    case RemovalFailure::settings:
        return QCoreApplication::translate("AccountTokenStore",
                                           "You are logged out, but a login saved by an earlier version could not be "
                                           "removed from the settings file.");
    }
    return QString();
}

AccountTokenStore::AccountTokenStore(std::unique_ptr<SecretStore> secrets, UserDefaults &defaults, QObject *parent)
    : QObject(parent), m_secrets(std::move(secrets)), m_defaults(defaults)
{
}

AccountTokenStore::~AccountTokenStore() = default;

void AccountTokenStore::load()
{
    if (m_loadStarted)
        return;
    m_loadStarted = true;

    if (m_defaults.boolValue(QString::fromLatin1(kRemovalPendingDefault))) {
        // The last logout could not delete the token: it is deleted now, never read.
        log(LogLevel::info, QStringLiteral("AccountTokenStore.load() - removing the token a logout left behind"));
        removeLegacyToken();
        enqueueKeyringDelete(KeyringDelete::always);
        finishLoading();
        return;
    }

    const QString legacyKey = QString::fromLatin1(kLegacyTokenDefault);
    const QString legacy = m_defaults.contains(legacyKey) ? m_defaults.stringValue(legacyKey) : QString();
    if (!legacy.isEmpty()) {
        // An earlier version kept the token in the settings: it moves into the secret store, and
        // leaves the settings once the store holds it.
        log(LogLevel::info, QStringLiteral("AccountTokenStore.load() - moving the stored token into the keyring"));
        m_token = legacy;
        enqueue([this, legacy, legacyKey](std::function<void()> done) {
            m_secrets->writeSecret(QString::fromLatin1(kSecretKey), legacy,
                                   [this, legacyKey, done](const SecretStore::Result &result) {
                                       // Without a keyring the old value stays where it was, so the
                                       // next start can move it; it is never written anywhere else.
                                       if (result.status == SecretStore::Status::ok) {
                                           setKeyringHoldsToken(true);
                                           m_defaults.remove(legacyKey);
                                       } else
                                           secretStoreFailed(QStringLiteral("move"), result.errorText);
                                       done();
                                   });
        });
        finishLoading();
        return;
    }

    // Settings that could not be read lost the mark with everything else: the keyring may still hold a login.
    if (!keyringHoldsToken() && !m_defaults.startedFromDamagedFile()) {
        log(LogLevel::info, QStringLiteral("AccountTokenStore.load() - no token was stored, the keyring is not read"));
        finishLoading();
        return;
    }

    const quint64 generation = m_generation;
    enqueue([this, generation](std::function<void()> done) {
        m_secrets->readSecret(QString::fromLatin1(kSecretKey), [this, generation,
                                                                done](const SecretStore::Result &result) {
            log(LogLevel::info,
                QStringLiteral("AccountTokenStore.load() - keyring read: ") + statusText(result.status));
            if (result.status == SecretStore::Status::unavailable || result.status == SecretStore::Status::failed)
                secretStoreFailed(QStringLiteral("read"), result.errorText);
            const bool found = result.status == SecretStore::Status::ok && result.secret && !result.secret->isEmpty();
            // The keyring holds our token whatever comes next: a write or delete queued behind
            // this read then sees the mark, and a failed delete is retried at the next start.
            if (found)
                setKeyringHoldsToken(true);
            // A token set or deleted while the read ran is newer than what the read found.
            if (generation == m_generation) {
                if (found)
                    m_token = *result.secret;
                else
                    m_token.reset();
            }
            finishLoading();
            done();
        });
    });
}

void AccountTokenStore::whenLoaded(QObject *context, std::function<void()> action)
{
    if (m_loaded) {
        action();
        return;
    }
    m_waiting.emplace_back(context, std::move(action));
}

void AccountTokenStore::setToken(const QString &token)
{
    if (token.isEmpty()) {
        deleteTokenIfStored();
        return;
    }
    const bool unchanged = m_token == token && m_loaded && m_operations.empty() && !m_running;
    ++m_generation;
    m_token = token;
    // The periodic user information hands out the same token every time: the keyring is written
    // only when it changes.
    if (unchanged && !m_memoryOnly)
        return;
    enqueue([this, token](std::function<void()> done) {
        m_secrets->writeSecret(QString::fromLatin1(kSecretKey), token, [this, done](const SecretStore::Result &result) {
            if (result.status != SecretStore::Status::ok) {
                secretStoreFailed(QStringLiteral("write"), result.errorText);
            } else {
                m_memoryOnly = false;
                setKeyringHoldsToken(true);
                // A new login replaces the token an earlier logout could not delete.
                if (m_defaults.contains(QString::fromLatin1(kRemovalPendingDefault)))
                    m_defaults.remove(QString::fromLatin1(kRemovalPendingDefault));
            }
            done();
        });
    });
}

void AccountTokenStore::deleteToken()
{
    // A logout empties the keyring even when the mark is missing: a start from damaged settings
    // reads the keyring without it, and the token that read is fetching must not outlive the logout.
    forgetToken(KeyringDelete::always);
}

void AccountTokenStore::deleteTokenIfStored()
{
    forgetToken(KeyringDelete::whenMarked);
}

void AccountTokenStore::forgetToken(KeyringDelete keyringDelete)
{
    ++m_generation;
    m_token.reset();
    removeLegacyToken();
    enqueueKeyringDelete(keyringDelete);
}

void AccountTokenStore::removeLegacyToken()
{
    const QString legacyKey = QString::fromLatin1(kLegacyTokenDefault);
    if (!m_defaults.contains(legacyKey))
        return;
    m_defaults.remove(legacyKey);
    if (!m_defaults.contains(legacyKey))
        return;
    log(LogLevel::error,
        QStringLiteral("AccountTokenStore.deleteToken() - the token of an earlier version could not be "
                       "removed from the settings"));
    emit tokenRemovalFailed(RemovalFailure::settings);
}

void AccountTokenStore::enqueueKeyringDelete(KeyringDelete keyringDelete)
{
    enqueue([this, keyringDelete](std::function<void()> done) {
        // Nothing of ours in the keyring: a logged-out user's refreshes do not wake it up. A write
        // still queued ahead of this delete has set the mark by now.
        const QString pendingKey = QString::fromLatin1(kRemovalPendingDefault);
        const bool known = keyringHoldsToken() || m_defaults.boolValue(pendingKey);
        if (keyringDelete == KeyringDelete::whenMarked && !known) {
            done();
            return;
        }
        m_secrets->deleteSecret(
            QString::fromLatin1(kSecretKey), [this, done, pendingKey, known](const SecretStore::Result &result) {
                const bool failed =
                    result.status == SecretStore::Status::unavailable || result.status == SecretStore::Status::failed;
                if (failed && !known) {
                    // No token of ours is known to be there (a session without a keyring, say): nothing
                    // to retry at every start, nothing to tell the user.
                    log(LogLevel::warning,
                        QStringLiteral("AccountTokenStore - keyring delete failed: %1; no stored token was known")
                            .arg(result.errorText));
                } else if (failed) {
                    // The token is still in the keyring: the next start must not log in with it.
                    log(LogLevel::error,
                        QStringLiteral("AccountTokenStore - keyring delete failed: %1; it is retried at the next start")
                            .arg(result.errorText));
                    m_defaults.setValue(pendingKey, true);
                    emit tokenRemovalFailed(RemovalFailure::keyring);
                } else {
                    setKeyringHoldsToken(false);
                    if (m_defaults.contains(pendingKey))
                        m_defaults.remove(pendingKey);
                }
                done();
            });
    });
}

void AccountTokenStore::enqueue(Operation operation)
{
    m_operations.push_back(std::move(operation));
    if (!m_running)
        runNext();
}

void AccountTokenStore::runNext()
{
    if (m_operations.empty()) {
        m_running = false;
        return;
    }
    m_running = true;
    Operation operation = std::move(m_operations.front());
    m_operations.pop_front();
    // `done` may be called from inside the store's completion: the next operation starts from
    // the event loop, so the queue never recurses.
    operation([this] { QTimer::singleShot(0, this, [this] { runNext(); }); });
}

void AccountTokenStore::finishLoading()
{
    if (m_loaded)
        return;
    m_loaded = true;
    emit loaded();
    auto waiting = std::move(m_waiting);
    m_waiting.clear();
    for (auto &[context, action] : waiting) {
        if (context)
            action();
    }
}

bool AccountTokenStore::keyringHoldsToken() const
{
    return m_defaults.boolValue(QString::fromLatin1(kTokenInKeyringDefault));
}

void AccountTokenStore::setKeyringHoldsToken(bool holds)
{
    if (keyringHoldsToken() == holds)
        return;
    if (holds)
        m_defaults.setValue(QString::fromLatin1(kTokenInKeyringDefault), true);
    else
        m_defaults.remove(QString::fromLatin1(kTokenInKeyringDefault));
}

void AccountTokenStore::secretStoreFailed(const QString &what, const QString &errorText)
{
    // The store's error text never holds the secret itself.
    log(LogLevel::error,
        QStringLiteral("AccountTokenStore - keyring %1 failed: %2; the token is kept for this run only")
            .arg(what, errorText));
    m_memoryOnly = true;
    if (m_toldUser)
        return;
    m_toldUser = true;
    emit secretStorageUnavailable();
}
