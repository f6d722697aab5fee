#pragma once

#include "overlays/AirButtonContextMenu.h"
#include "overlays/OverlayContentView.h"

#include <QImage>
#include <QPointer>

#include <memory>

class UserDefaults;

// The floating record button: its round image at the side its size setting gives, centred in the
// window, a little larger while the pointer is over it (the window's input shape is the circle, so
// entering and leaving the window is entering and leaving the circle), and its context menu.
// Taps and drags are the panel's (the "button" hit region).
class AirButtonView : public OverlayContentView {
    Q_OBJECT

public:
    AirButtonView(UserDefaults &defaults, AirButtonMenuActions menuActions, QWidget *parent = nullptr);
    ~AirButtonView() override;

    bool hovering() const { return m_hovering; }
    void setHovering(bool hovering);
    double side() const;
    QRegion drawnRegion() const override;
    // The open context menu; null when none was opened.
    AirButtonContextMenu *contextMenu() const { return m_menu; }
    void openContextMenu(const QPoint &globalPosition);

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void dropMenu();

    UserDefaults &m_defaults;
    AirButtonMenuActions m_menuActions;
    bool m_hovering = false;
    QImage m_image;
    QPointer<AirButtonContextMenu> m_menu;
};
