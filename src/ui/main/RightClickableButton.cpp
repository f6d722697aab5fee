/*
 * Splits clicks by mouse button. Left clicks go through QPushButton's normal click handling to the
 * left action. Right presses and releases are handled here and never reach the base class.
 */
#include "ui/main/RightClickableButton.h"

#include <QContextMenuEvent>
#include <QMouseEvent>

RightClickableButton::RightClickableButton(const QString &title, std::function<void()> leftClickAction,
                                           std::function<void()> rightClickAction, QWidget *parent)
    : QPushButton(title, parent), m_leftClickAction(std::move(leftClickAction)),
      m_rightClickAction(std::move(rightClickAction))
{
    setContextMenuPolicy(Qt::PreventContextMenu);
    connect(this, &QPushButton::clicked, this, [this] {
        if (m_leftClickAction)
            m_leftClickAction();
    });
}

void RightClickableButton::mousePressEvent(QMouseEvent *event)
{
    // A right press is only recorded; the action waits for the release.
    if (event->button() == Qt::RightButton) {
        m_rightPressed = true;
        event->accept();
        return;
    }
    QPushButton::mousePressEvent(event);
}

void RightClickableButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        const bool wasPressed = m_rightPressed;
        m_rightPressed = false;
        event->accept();
        // Runs only if the right press began on this button and the release lands inside its rect.
        // A null action is skipped.
        if (wasPressed && rect().contains(event->position().toPoint()) && m_rightClickAction)
            m_rightClickAction();
        return;
    }
    QPushButton::mouseReleaseEvent(event);
}

void RightClickableButton::contextMenuEvent(QContextMenuEvent *event)
{
    // Accepted and otherwise ignored, so the event does not pass on to the parent.
    event->accept();
}
