#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

// A D-Bus daemon of the test's own, on a socket in a temporary folder and with no services to start
// on demand: every bus name is free on it, whatever runs on the session bus. The rest of the test
// executable stays on the session bus. Stopped, with its connections closed, when the object goes.
class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus &) = delete;
    PrivateBus &operator=(const PrivateBus &) = delete;

    // Empty when the daemon could not be started (dbus-daemon missing); the reason is in error().
    const QString &address() const { return m_address; }
    const QString &error() const { return m_error; }

    // A new connection to the bus, named `name` in this process.
    QDBusConnection connect(const QString &name);

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
    QString m_error;
    QStringList m_connections;
};
