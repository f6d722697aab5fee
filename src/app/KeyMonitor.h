#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

// The key handling of Ordella's own windows. Installed on a top-level window, it sees a key press
// only when it is meant for the window itself or when the focused child let it pass: pop-ups,
// dialogs and editors that use Escape or Super+Q (item editors, the shortcut recorder) keep it.
// Super+Q (Command-Q) closes the tutorial window and never quits; an Escape that reaches the window
// goes to keyDown(), which swallows it.
class KeyMonitor : public QObject {
    Q_OBJECT

public:
    struct Handlers {
        std::function<void()> closeTutorialWindow;
        std::function<void(QWidget *window)> escapePressed;
    };

    explicit KeyMonitor(Handlers handlers, QObject *parent = nullptr);

    // Watches the window until it is destroyed.
    void watch(QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Handlers m_handlers;
};
