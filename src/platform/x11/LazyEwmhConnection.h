#pragma once

#include "platform/x11/EwmhConnection.h"

#include <QByteArray>

#include <memory>
#include <mutex>
#include <utility>

// An EwmhConnection opened by its first use, from any thread: a facility made at launch and used
// later (a paste, a taskbar change) costs the launch no connection.
class LazyEwmhConnection {
public:
    explicit LazyEwmhConnection(QByteArray displayName = {}) : m_displayName(std::move(displayName)) {}

    EwmhConnection &get()
    {
        std::call_once(m_opened, [this] { m_connection = std::make_unique<EwmhConnection>(m_displayName); });
        return *m_connection;
    }
    EwmhConnection *operator->() { return &get(); }

private:
    const QByteArray m_displayName;
    std::once_flag m_opened;
    std::unique_ptr<EwmhConnection> m_connection;
};
