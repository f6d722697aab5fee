/*
 * Application-wide event filter that acts only while either shortcut manager is recording. During
 * that time it swallows context-menu events, and right-button presses and double-clicks on widgets
 * unless the widget lies inside a KeyShortcutRecorder. All other events go to the base filter.
 */
#include "ui/settings/RightClickFilter.h"

#include "input/KeyShortcutRecorder.h"
#include "input/KeyboardShortcutManager.h"
#include "input/MouseShortcutManager.h"

#include <QMouseEvent>

RightClickFilter::RightClickFilter(KeyboardShortcutManager &keyboard, MouseShortcutManager &mouse, QObject *parent)
    : QObject(parent), m_keyboard(keyboard), m_mouse(mouse)
{
}

bool RightClickFilter::isRecording() const
{
    // Counts as recording when either the mouse-shortcut flag or the next-modifier flag is set.
    return m_mouse.recordMouseShortcut() || m_keyboard.recordNextModifier();
}

bool RightClickFilter::letsThrough(QObject *target) const
{
    if (!isRecording())
        return true;
    // The recorder field takes the press as the button it records.
    for (QObject *object = target; object; object = object->parent()) {
        if (qobject_cast<KeyShortcutRecorder *>(object))
            return true;
    }
    return false;
}

bool RightClickFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ContextMenu && isRecording())
        return true;
    // Only widget targets are checked before the static_cast; mouse events sent to non-widget
    // objects pass through.
    if ((event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) &&
        watched->isWidgetType() && static_cast<QMouseEvent *>(event)->button() == Qt::RightButton)
        return !letsThrough(watched);
    return QObject::eventFilter(watched, event);
}
