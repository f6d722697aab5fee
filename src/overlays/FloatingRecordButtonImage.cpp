/*
 * Draws the button image at a given pixel side. The image is a disc shaded from the primary brand
 * colour at the top to the secondary one at the bottom, then a white disc, then a smaller disc in
 * the secondary colour, which leaves a white ring.
 */
#include "overlays/FloatingRecordButtonImage.h"

#include "core/AppConstants.h"

#include <QLinearGradient>
#include <QPainter>

namespace FloatingRecordButtonImage {

QImage image(int side)
{
    // Filled transparent, so the corners outside the disc stay clear.
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF disc(0, 0, side, side);
    QLinearGradient gradient(disc.topLeft(), disc.bottomLeft());
    gradient.setColorAt(0, AppConstants::brandColorPrimary());
    gradient.setColorAt(1, AppConstants::brandColorSecondary());
    painter.setBrush(gradient);
    painter.drawEllipse(disc);
    const QPointF centre = disc.center();
    painter.setBrush(Qt::white);
    // The radii are 0.34 and 0.27 of the side, leaving a ring 0.07 of the side wide: 7 pixels for
    // a side of 100.
    painter.drawEllipse(centre, side * 0.34, side * 0.34);
    painter.setBrush(AppConstants::brandColorSecondary());
    painter.drawEllipse(centre, side * 0.27, side * 0.27);
    return image;
}

} // namespace FloatingRecordButtonImage
