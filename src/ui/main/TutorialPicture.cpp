/*
 * Paints an icon resource centred in the widget, at the largest size that keeps its proportions.
 */
#include "ui/main/TutorialPicture.h"

#include <QPainter>

TutorialPicture::TutorialPicture(const QString &resource, QWidget *parent) : QWidget(parent), m_picture(resource)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMinimumHeight(120);
}

void TutorialPicture::paintEvent(QPaintEvent *)
{
    if (m_picture.isNull())
        return;
    // Without any listed size, 640x300 sets the aspect. E.g. a 400x400 widget then draws the
    // picture at 400x187, starting at y 106.
    const QSize natural = m_picture.availableSizes().value(0, QSize(640, 300));
    const QSize fitted = natural.scaled(size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
    QPainter painter(this);
    m_picture.paint(&painter, target);
}
