#include "app/StatusImages.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>
#include <map>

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

    const QColor plate = badge == Badge::recording ? QColor(0xd0, 0x21, 0x3b) : QColor(0x3a, 0x3f, 0x4b);
    painter.setPen(Qt::NoPen);
    painter.setBrush(plate);
    painter.drawRoundedRect(QRectF(2, 2, 60, 60), 14, 14);

    // Capsule, cradle and stand.
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(QRectF(24, 10, 16, 28), 8, 8);
    QPen pen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    QPainterPath cradle;
    cradle.moveTo(17, 28);
    cradle.cubicTo(17, 45, 47, 45, 47, 28);
    painter.drawPath(cradle);
    painter.drawLine(QPointF(32, 44), QPointF(32, 52));
    painter.drawLine(QPointF(24, 53), QPointF(40, 53));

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

// Draws each size when it is first asked for: the tray wants one or two, and a state change on the
// dictation's way should not paint six.
class StatusIconEngine final : public QIconEngine {
public:
    explicit StatusIconEngine(Badge badge) : m_badge(badge) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        const int side = std::max(1, std::min(size.width(), size.height()));
        auto found = m_drawn.find(side);
        if (found == m_drawn.end())
            found = m_drawn.emplace(side, draw(side, m_badge)).first;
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
        for (const int side : {16, 22, 24, 32, 48, 64})
            sizes.append(QSize(side, side));
        return sizes;
    }
    // QIcon owns the copy it asks for.
    QIconEngine *clone() const override { return new StatusIconEngine(m_badge); }
    QString key() const override { return QStringLiteral("ordella-status"); }

private:
    const Badge m_badge;
    std::map<int, QPixmap> m_drawn;
};

QIcon makeIcon(Badge badge)
{
    return QIcon(new StatusIconEngine(badge)); // QIcon takes the engine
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
