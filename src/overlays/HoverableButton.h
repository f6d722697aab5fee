#pragma once

#include <QPushButton>

#include <functional>

// The overlays' "❌" cancel button: a round 20 x 20 button in the brand colour that brightens under
// the pointer. It has no action of its own: its "cancel" hit region takes the click.
class HoverableButton : public QPushButton {
    Q_OBJECT

public:
    static constexpr int kSide = 20;

    explicit HoverableButton(QWidget *parent = nullptr);

    bool isHovered() const { return m_isHovered; }
    void setHoverHandler(std::function<void(bool)> handler) { m_hoverHandler = std::move(handler); }

protected:
    // Clicks go on to the overlay window, where the "cancel" region takes them.
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void setHovered(bool hovered);

    bool m_isHovered = false;
    std::function<void(bool)> m_hoverHandler;
};
