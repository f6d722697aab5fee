#include "core/AppIcon.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>
#include <map>

namespace {
// Drawn by code rather than read from a vector file: no image plug-in is loaded at launch.
class AppIconEngine final : public QIconEngine {
public:
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        const int side = std::max(1, std::min(size.width(), size.height()));
        auto found = m_drawn.find(side);
        if (found == m_drawn.end())
            found = m_drawn.emplace(side, QPixmap::fromImage(AppIcon::image(side))).first;
        return found->second;
    }
    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        const int side = std::min(size.width(), size.height());
        return {side, side};
    }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        QList<QSize> sizes;
        for (const int side : AppIcon::sizes())
            sizes.append(QSize(side, side));
        return sizes;
    }
    // QIcon owns the copy it asks for.
    QIconEngine *clone() const override { return new AppIconEngine; }
    QString key() const override { return QStringLiteral("ordella-app"); }

private:
    std::map<int, QPixmap> m_drawn;
};
} // namespace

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
    painter.scale(side / 64.0, side / 64.0);

    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x3a, 0x3f, 0x4b));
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
    return image;
}

QIcon AppIcon::icon()
{
    return QIcon(new AppIconEngine); // QIcon takes the engine
}
