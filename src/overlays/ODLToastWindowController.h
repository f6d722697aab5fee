#pragma once

#include "core/alerts/ODLToastRequest.h"

#include <QRect>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>

class ODLToastView;
class QScreen;

// One toast window: a frameless 320 x 240 window centred on one screen, above ordinary windows and
// those kept above them (the floating button), whose content is the card. It never takes the
// keyboard focus.
class ODLToastWindowController {
public:
    ODLToastWindowController(const ODLToastRequest &request, QScreen *screen, std::function<void()> closeAll,
                             std::chrono::milliseconds autoCloseInterval);
    ~ODLToastWindowController();
    ODLToastWindowController(const ODLToastWindowController &) = delete;
    ODLToastWindowController &operator=(const ODLToastWindowController &) = delete;

    void showWindow();

    QWidget *window() const { return m_window.get(); }
    ODLToastView *card() const { return m_card; }

    // The window's frame: 320 x 240 centred on the screen's full geometry.
    static QRect frameFor(const QRect &screenGeometry);

    static constexpr double kWindowOpacity = 0.95;

private:
    // A window may be closed from inside one of its own event handlers (a click); it is deleted
    // once that handler has returned.
    struct DeleteLater {
        void operator()(QWidget *window) const;
    };
    std::unique_ptr<QWidget, DeleteLater> m_window;
    ODLToastView *m_card = nullptr; // child of m_window
};
