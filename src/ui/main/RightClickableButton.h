#pragma once

#include <QPushButton>

#include <functional>

// A push button with one action for a left click and another for a right click. A right press opens
// no context menu; an action runs on the button's release over the button.
class RightClickableButton : public QPushButton {
    Q_OBJECT

public:
    RightClickableButton(const QString &title, std::function<void()> leftClickAction,
                         std::function<void()> rightClickAction, QWidget *parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    std::function<void()> m_leftClickAction;
    std::function<void()> m_rightClickAction;
    bool m_rightPressed = false;
};
