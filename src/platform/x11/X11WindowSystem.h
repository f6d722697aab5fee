#pragma once

#include "platform/WindowSystem.h"

#include <atomic>
#include <memory>

class EwmhConnection;
class QSocketNotifier;

// WindowSystem over EWMH on its own xcb connection. It watches _NET_ACTIVE_WINDOW on the root
// window (no polling) so that activeWindowPid() answers from memory.
class X11WindowSystem final : public WindowSystem {
    Q_OBJECT
public:
    // Connects to `displayName` (empty: $DISPLAY).
    explicit X11WindowSystem(const QByteArray &displayName = {}, QObject *parent = nullptr);
    ~X11WindowSystem() override;

    bool isAvailable() const override;
    std::optional<WindowId> activeWindow() const override;
    std::optional<qint64> activeWindowPid() const override;
    std::optional<qint64> keyboardFocusPid() const override;
    std::vector<WindowId> windowsFrontToBack() const override;
    std::optional<WindowInfo> windowInfo(WindowId window) const override;
    bool activateWindow(WindowId window) override;

private:
    std::optional<qint64> pidOf(WindowId window) const;
    void scheduleEventCheck() const;
    void readEvents();
    void refreshActiveWindow();

    std::unique_ptr<EwmhConnection> m_x;
    QSocketNotifier *m_notifier = nullptr; // child: moves with this object between threads
    // -1: no active window or its owner is unknown.
    std::atomic<qint64> m_activePid{-1};
    mutable std::atomic<bool> m_eventCheckPending{false};
};
