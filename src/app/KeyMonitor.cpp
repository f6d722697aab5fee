/*
 * Event filter for top-level windows that turns Super+Q into closing the tutorial window and a
 * bare Escape into the escapePressed handler, consuming both.
 */
#include "app/KeyMonitor.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

KeyMonitor::KeyMonitor(Handlers handlers, QObject *parent) : QObject(parent), m_handlers(std::move(handlers)) {}

void KeyMonitor::watch(QWidget *window)
{
    if (window)
        window->installEventFilter(this);
}

bool KeyMonitor::eventFilter(QObject *watched, QEvent *event)
{
    // Releases and all other events pass through untouched.
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *window = qobject_cast<QWidget *>(watched);
    // A watched widget that is not a top-level window is ignored.
    if (!window || !window->isWindow())
        return false;
    // An open pop-up (menu, combo box list, completer) owns the keyboard.
    if (QApplication::activePopupWidget())
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    // testFlag lets other modifiers come along, so Super+Shift+Q also matches, while Escape must
    // come with no modifier at all.
    if (key->key() == Qt::Key_Q && key->modifiers().testFlag(Qt::MetaModifier)) {
        if (m_handlers.closeTutorialWindow)
            m_handlers.closeTutorialWindow();
        // The press is swallowed even when no handler is set.
        return true;
    }
    if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
        if (m_handlers.escapePressed)
            m_handlers.escapePressed(window);
        return true;
    }
    return false;
}
