#pragma once

#include "platform/NetworkReachability.h"

#include <QDBusConnection>
#include <QVariantMap>

class QDBusServiceWatcher;

#include <functional>
#include <memory>
#include <optional>

// The network's state from NetworkManager (org.freedesktop.NetworkManager on the system bus), read and
// watched here so that the look at launch and the monitor judge every state alike. Where NetworkManager does
// not answer, any backend of Qt's network information that reports reachability watches instead. Only a
// disconnected, disconnecting or sleeping network is unsatisfied; an unknown state does not stop a dictation.
class QtNetworkReachability : public NetworkReachability {
    Q_OBJECT

public:
    // Without a bus: the system bus, connected on first use.
    explicit QtNetworkReachability(QObject *parent = nullptr);
    explicit QtNetworkReachability(QDBusConnection bus, QObject *parent = nullptr);
    ~QtNetworkReachability() override;

    void readOnce() override;
    // Watches from now on; NetworkManager's first answer, when it differs from the look at launch, comes
    // through `satisfiedChanged`.
    bool start() override;
    bool isSatisfied() const override { return m_satisfied; }

    // NetworkManager's NMState number as a reading: asleep (networking switched off, or the machine
    // suspending), disconnected and disconnecting are unsatisfied, connecting and every connected state
    // satisfied, anything else unknown.
    static Reading readingOfState(uint state);

private slots:
    void onPropertiesChanged(const QString &interface, const QVariantMap &changed, const QStringList &invalidated);

private:
    QDBusConnection &bus();
    void readState(std::function<void(std::optional<uint>)> done);
    void watchNetworkManager();
    bool startQtBackend();
    void apply(bool satisfied);

    std::optional<QDBusConnection> m_bus;
    bool m_satisfied = true;
    bool m_started = false;
    std::unique_ptr<QDBusServiceWatcher> m_ownerWatcher;
};
