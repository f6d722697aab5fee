#include "app/StatusImages.h"

#include "core/AppIcon.h"
#include "core/DrawnIconEngine.h"

#include <QPainter>
#include <QPixmap>

namespace {
enum class Badge { none, recording, processing };

// A microphone on a rounded plate; recording adds a red dot, processing three dots.
QPixmap draw(int size, Badge badge)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 64.0, size / 64.0);

    AppIcon::drawMicrophone(painter, badge == Badge::recording ? QColor(0xd0, 0x21, 0x3b) : QColor(0x3a, 0x3f, 0x4b));

    painter.setPen(Qt::NoPen);
    if (badge == Badge::recording) {
        painter.setBrush(Qt::white);
        painter.drawEllipse(QPointF(50, 14), 8, 8);
        painter.setBrush(QColor(0xff, 0x3b, 0x30));
        painter.drawEllipse(QPointF(50, 14), 5.5, 5.5);
    } else if (badge == Badge::processing) {
        painter.setBrush(QColor(0xff, 0xcc, 0x00));
        for (int i = 0; i < 3; ++i)
            painter.drawEllipse(QPointF(12 + i * 20, 59), 3.5, 3.5);
    }
    return pixmap;
}

QIcon makeIcon(Badge badge)
{
    // Each size is drawn when it is first asked for: the tray wants one or two, and a state change on the
    // dictation's way should not paint six.
    return QIcon(new DrawnIconEngine(QStringLiteral("ordella-status"), {16, 22, 24, 32, 48, 64},
                                     [badge](int side) { return draw(side, badge); })); // QIcon takes the engine
}
} // namespace

QIcon StatusImages::image(const QString &name)
{
    // Drawn on demand (a state change): no pixmaps outlive the application object.
    if (name == QLatin1String(kRecording))
        return makeIcon(Badge::recording);
    if (name == QLatin1String(kProcessing))
        return makeIcon(Badge::processing);
    return makeIcon(Badge::none);
}
