/*
 * Starts a dbus-daemon of the test's own: it writes a session-type bus configuration into the
 * temporary folder, launches the daemon on it and reads the bus address the daemon prints. Any
 * failure leaves a reason in m_error and an empty address, so callers must check address() before
 * connecting. connect() records each connection name so that the destructor can close those
 * connections before it stops the daemon.
 */
#include "testlib/PrivateBus.h"

#include <QFile>
#include <QStandardPaths>
#include <QTest>

PrivateBus::PrivateBus()
{
    // findExecutable searches PATH and answers empty when nothing is found; an unusable temporary
    // folder is reported under the same message.
    const QString program = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (program.isEmpty() || !m_dir.isValid()) {
        m_error = QStringLiteral("dbus-daemon is not installed");
        return;
    }
    // No <servicedir>: a name nobody owns is not started on demand (a real file manager stays out).
    const QString config = m_dir.filePath(QStringLiteral("bus.conf"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)) {
        m_error = QStringLiteral("cannot write the bus configuration");
        return;
    }
    // With unix:dir the daemon picks its own socket name inside the temporary folder, and the
    // policy lets any connection own any name and send to any destination.
    file.write(QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                              " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                              "<busconfig><type>session</type><listen>unix:dir=%1</listen><auth>EXTERNAL</auth>\n"
                              "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                              "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n")
                   .arg(m_dir.path())
                   .toUtf8());
    file.close();
    // --nofork keeps the daemon as this QProcess's child so that it can be stopped, and
    // --print-address=1 writes the address to standard output, where it is read below.
    m_daemon.start(program, {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                             QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
    // Waits up to 10 s for a full line or for the process to exit; the second canReadLine() tells
    // an exit without output apart from a printed address.
    if (!QTest::qWaitFor([this] { return m_daemon.canReadLine() || m_daemon.state() == QProcess::NotRunning; },
                         10000) ||
        !m_daemon.canReadLine()) {
        m_error =
            QStringLiteral("dbus-daemon did not start: ") + QString::fromLocal8Bit(m_daemon.readAllStandardError());
        return;
    }
    // trimmed() drops the newline the daemon ends its address with.
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
}

PrivateBus::~PrivateBus()
{
    // Each name handed out by connect() is disconnected before the daemon is stopped.
    for (const QString &name : std::as_const(m_connections))
        QDBusConnection::disconnectFromBus(name);
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.terminate();
        // Asks politely first, then kills after 5 s without an exit.
        if (!m_daemon.waitForFinished(5000))
            m_daemon.kill();
        m_daemon.waitForFinished(5000);
    }
}

QDBusConnection PrivateBus::connect(const QString &name)
{
    // The name is recorded before connecting, so the destructor disconnects it even when the
    // connection fails.
    m_connections.append(name);
    return QDBusConnection::connectToBus(m_address, name);
}
