/*
 * Runs the SecretStore write, overwrite, read and delete calls against the desktop session's
 * Secret Service through QtKeychainSecretStore. run() turns each callback-style call into a
 * blocking one by spinning the Qt event loop until the completion arrives. Each run uses a fresh
 * random key, so runs cannot see each other's secrets.
 */
#include "platform/dbus/QtKeychainSecretStore.h"
#include "testlib/SessionRequirement.h"

#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

namespace {

SecretStore::Result run(const std::function<void(SecretStore::Completion)> &operation)
{
    std::optional<SecretStore::Result> result;
    operation([&](const SecretStore::Result &r) { result = r; });
    // Checked before waiting, because a completion that fired inside the call would already have
    // set the result.
    EXPECT_FALSE(result.has_value()) << "completions run later, never inside the call";
    // The Secret Service answers over D-Bus; a locked or absent one answers with an error.
    [[maybe_unused]] const bool answered = QTest::qWaitFor([&] { return result.has_value(); }, 30000);
    // A service that gives no answer within 30 s becomes a failed result rather than a hang.
    return result.value_or(SecretStore::Result{SecretStore::Status::failed, std::nullopt, QStringLiteral("no answer")});
}

} // namespace

// Against the session's Secret Service (the desktop test session starts an unlocked keyring).
TEST(QtKeychainSecretStoreTest, WriteReadDeleteInTheSessionKeyring)
{
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        ORDELLA_SKIP_WITHOUT_SESSION("no session bus");
    QtKeychainSecretStore store(QStringLiteral("org.ordella.test"));
    const QString key = QStringLiteral("test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);

    const auto missing = run([&](auto done) { store.readSecret(key, done); });
    // A first read that comes back unavailable or failed means there is no usable keyring, so the
    // test skips instead of failing.
    if (missing.status == SecretStore::Status::unavailable || missing.status == SecretStore::Status::failed)
        ORDELLA_SKIP_WITHOUT_SESSION("no Secret Service: " << missing.errorText.toStdString());
    EXPECT_EQ(missing.status, SecretStore::Status::notFound);

    EXPECT_EQ(run([&](auto done) { store.writeSecret(key, QStringLiteral("first"), done); }).status,
              SecretStore::Status::ok);
    // The second write to the same key replaces the first, which the following read confirms.
    EXPECT_EQ(run([&](auto done) { store.writeSecret(key, QStringLiteral("second"), done); }).status,
              SecretStore::Status::ok);
    const auto read = run([&](auto done) { store.readSecret(key, done); });
    EXPECT_EQ(read.status, SecretStore::Status::ok);
    EXPECT_EQ(read.secret, QStringLiteral("second"));

    EXPECT_EQ(run([&](auto done) { store.deleteSecret(key, done); }).status, SecretStore::Status::ok);
    EXPECT_EQ(run([&](auto done) { store.readSecret(key, done); }).status, SecretStore::Status::notFound);
}
