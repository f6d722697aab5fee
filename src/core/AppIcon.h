#pragma once

#include <QIcon>
#include <QImage>

class QColor;
class QPainter;

// The application's own icon: the tray's microphone on its dark plate. Windows, dialogs, the status
// banner and the autostart entry all show this one.
class AppIcon {
public:
    // Each size is drawn when it is first asked for: setting the icon costs the launch nothing.
    static QIcon icon();
    // The icon at `side` x `side` pixels (premultiplied ARGB), on a transparent ground.
    static QImage image(int side);
    // The microphone on its plate, in a 64 x 64 square of the painter's coordinates; the tray's status
    // images draw the same with their own plate and badges.
    static void drawMicrophone(QPainter &painter, const QColor &plate);
    // The sizes the icon offers to the window system (taskbar, window switcher).
    static QList<int> sizes();
};
