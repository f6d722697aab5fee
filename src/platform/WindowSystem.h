#pragma once

#include <QObject>
#include <QRect>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// The desktop's top-level windows as the window manager publishes them: which one is active,
// which process owns a window, where its frame lies, and activating one.
class WindowSystem : public QObject {
    Q_OBJECT
public:
    using WindowId = std::uint32_t;

    // What the window manager tells about one client window.
    struct WindowInfo {
        WindowId id = 0;
        std::optional<qint64> pid;  // _NET_WM_PID; absent when the client does not say
        QString wmClassInstance;    // WM_CLASS, first string ("ordella")
        QString wmClassName;        // WM_CLASS, second string ("Ordella"): the application's identity
        bool isOrdinary = true;     // a normal or dialog window (not a dock, menu, tooltip, ...)
        bool isHidden = false;      // minimised or otherwise not on screen
        std::optional<QRect> frame; // outer frame in root coordinates (origin top-left, y down)
        QString title;              // _NET_WM_NAME, else WM_NAME; empty when the client sets neither
    };

    using QObject::QObject;
    ~WindowSystem() override = default;

    // False when no window system answers (no X display): every query is then empty.
    virtual bool isAvailable() const = 0;

    // The active window (_NET_ACTIVE_WINDOW), asked afresh.
    virtual std::optional<WindowId> activeWindow() const = 0;

    // The process owning the active window, kept current as the active window changes.
    // Cheap and callable from any thread (the input path asks it for every event).
    virtual std::optional<qint64> activeWindowPid() const = 0;

    // The process owning the window that holds the keyboard focus, asked afresh. It moves with the focus,
    // before the active window's owner is learnt; empty when no window of a known owner has it.
    virtual std::optional<qint64> keyboardFocusPid() const = 0;

    // Client windows in stacking order, front-most first.
    virtual std::vector<WindowId> windowsFrontToBack() const = 0;

    virtual std::optional<WindowInfo> windowInfo(WindowId window) const = 0;

    // Asks the window manager to activate (raise and focus) the window. False when it could not be asked.
    virtual bool activateWindow(WindowId window) = 0;

    // The desktop's own implementation (X11 when a display answers).
    static std::unique_ptr<WindowSystem> create(QObject *parent = nullptr);

signals:
    // Emitted on the thread that created the object when the active window changed.
    void activeWindowChanged();
};
