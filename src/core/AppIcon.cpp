/*
 * Draws the application icon in code instead of loading an image. image() paints drawMicrophone()
 * into a 64-unit square scaled to the requested side. icon() wraps image() in a DrawnIconEngine,
 * so each side length in sizes() is painted only when a window or the tray first asks for it.
 */
#include "core/AppIcon.h"

#include "core/DrawnIconEngine.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

QList<int> AppIcon::sizes()
{
    return {16, 22, 24, 32, 48, 64, 128};
}

QImage AppIcon::image(int side)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Maps the 64 x 64 drawing coordinates onto `side` pixels: for side 16 the factor is 0.25, so
    // the 60-unit plate becomes 15 pixels wide.
    painter.scale(side / 64.0, side / 64.0);
    drawMicrophone(painter, QColor(0x3a, 0x3f, 0x4b));
    return image;
}

void AppIcon::drawMicrophone(QPainter &painter, const QColor &plate)
{
    // save() and restore() bracket the pen and brush changes, so a caller drawing badges
    // afterwards gets its painter back unchanged.
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(plate);
    painter.drawRoundedRect(QRectF(2, 2, 60, 60), 14, 14);

    // Capsule, cradle and stand.
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(QRectF(24, 10, 16, 28), 8, 8);
    painter.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    QPainterPath cradle;
    cradle.moveTo(17, 28);
    cradle.cubicTo(17, 45, 47, 45, 47, 28);
    painter.drawPath(cradle);
    painter.drawLine(QPointF(32, 44), QPointF(32, 52));
    painter.drawLine(QPointF(24, 53), QPointF(40, 53));
    painter.restore();
}

QIcon AppIcon::icon()
{
    // Drawn by code rather than read from a vector file: no image plug-in is loaded at launch.
    return QIcon(new DrawnIconEngine(QStringLiteral("ordella-app"), sizes(), [](int side) {
        return QPixmap::fromImage(image(side));
    })); // QIcon takes the engine
}
