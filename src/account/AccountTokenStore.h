#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class SecretStore;
class UserDefaults;

// The one place that keeps the account token: one item of the user's secret store, read once at
// start (asynchronously) and answered from memory afterwards; writes and deletes go through to the
// store in call order. Without a working secret store the token lives in memory for this run only
// and the user is told once; it is never written anywhere in the clear. GUI thread.
class AccountTokenStore : public QObject {
    Q_OBJECT

public:
    static constexpr auto kSecretKey = "accountToken";
    // Where earlier versions kept the token in the settings.
    static constexpr auto kLegacyTokenDefault = "token";
    // Set while the keyring holds a token written by this store. Without it nothing is read at start,
    // so a logged-out launch never loads the keyring client (a D-Bus session and ~3 MB of libraries).
    static constexpr auto kTokenInKeyringDefault = "accountTokenInKeyring";
    // Set while a logout could not delete the keyring's token: the next start deletes it instead of
    // reading it.
    static constexpr auto kRemovalPendingDefault = "accountTokenRemovalPending";

    // Where a logout could not remove the token from.
    enum class RemovalFailure { keyring, settings };
    Q_ENUM(RemovalFailure)
    static QString removalFailureMessage(RemovalFailure failure);

    // The application's store (QtKeychain, service named by the bundle id); made and loading on first use.
    static AccountTokenStore &shared();

    AccountTokenStore(std::unique_ptr<SecretStore> secrets, UserDefaults &defaults, QObject *parent = nullptr);
    ~AccountTokenStore() override;

    // Starts the one read of the stored token; a token left in the settings by an earlier version is
    // moved into the secret store first. Later calls do nothing.
    void load();
    bool isLoaded() const { return m_loaded; }
    // Runs `action` on the GUI thread once the stored token is known (at once when it is).
    void whenLoaded(QObject *context, std::function<void()> action);

    // The token, or none when there is none (also before loading finished).
    std::optional<QString> getToken() const { return m_token; }
    // Replaces the token; an empty text counts as no token (the keyring is left alone unless this
    // store wrote to it).
    void setToken(const QString &token);
    // The logout: the keyring's token is deleted whether or not the settings remember writing it.
    void deleteToken();
    // Forgets the token; the keyring is asked to delete only a token of ours known to be there (marked,
    // or found by the first read), so that giving up a login never wakes a locked keyring for nothing.
    void deleteTokenIfStored();

    // True once the secret store failed: the token then lasts only for this run.
    bool isMemoryOnly() const { return m_memoryOnly; }

signals:
    void loaded();
    // Once per store, the first time the secret store could not keep the token.
    void secretStorageUnavailable();
    // A delete left the token in one of the places it was kept.
    void tokenRemovalFailed(AccountTokenStore::RemovalFailure failure);

private:
    using Operation = std::function<void(std::function<void()> done)>;
    // Whether a keyring delete also runs when the settings do not say the keyring holds our token.
    enum class KeyringDelete { always, whenMarked };

    void enqueue(Operation operation);
    void runNext();
    void finishLoading();
    void removeLegacyToken();
    void forgetToken(KeyringDelete keyringDelete);
    void enqueueKeyringDelete(KeyringDelete keyringDelete);
    void secretStoreFailed(const QString &what, const QString &errorText);
    bool keyringHoldsToken() const;
    void setKeyringHoldsToken(bool holds);

    std::unique_ptr<SecretStore> m_secrets;
    UserDefaults &m_defaults;
    std::optional<QString> m_token;
    bool m_loadStarted = false;
    bool m_loaded = false;
    bool m_memoryOnly = false;
    bool m_toldUser = false;
    // Bumped by every set or delete, so that a slower first read never overwrites them.
    quint64 m_generation = 0;
    std::deque<Operation> m_operations;
    bool m_running = false;
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> m_waiting;
};
