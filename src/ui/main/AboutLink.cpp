/*
 * Draws the whole link itself: a rounded outline over a faint fill, then a recoloured icon and the
 * title centred together as one group. Enter and leave events set m_hovering and repaint, and
 * paintEvent reads scale() to grow the drawing about its centre. The button's clicked signal is
 * passed on as linkActivated with the stored address. The icon is loaded again on every paint from
 * the resource path built from the icon name.
 */
#include "ui/main/AboutLink.h"

#include <QIcon>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int kPaddingX = 16;
constexpr int kPaddingY = 10;
constexpr int kIconGap = 8;
constexpr qreal kShadow = 0.1;
} // namespace

AboutLink::AboutLink(const QString &title, const QString &iconName, const QUrl &url, const QBrush &style,
                     const QBrush &backgroundStyle, QWidget *parent)
    : QAbstractButton(parent), m_iconName(iconName), m_url(url), m_style(style), m_backgroundStyle(backgroundStyle)
{
    setText(title);
    setAccessibleName(title);
    setToolTip(url.toString());
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    QFont font = this->font();
    font.setPointSizeF(font.pointSizeF() * 1.5); // the title-2 size
    font.setWeight(QFont::DemiBold);
    setFont(font);
    // Only the width is fixed; the height follows sizeHint.
    setFixedWidth(kWidth);
    // The connection's context is the button itself, so it ends when the button is destroyed.
    connect(this, &QAbstractButton::clicked, this, [this] { emit linkActivated(m_url); });
}

QSize AboutLink::sizeHint() const
{
    // The extra 4 matches the 2-pixel inset at the top and bottom in paintEvent; for example, a
    // font height of 20 gives 20 + 2 × 10 + 4 = 44.
    return QSize(kWidth, fontMetrics().height() + 2 * kPaddingY + 4);
}

void AboutLink::enterEvent(QEnterEvent *event)
{
    m_hovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void AboutLink::leaveEvent(QEvent *event)
{
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}

QPixmap AboutLink::tintedIcon(int size) const
{
    const qreal ratio = devicePixelRatioF();
    // Asking for the pixmap at the device pixel ratio keeps the icon sharp on high-density
    // screens; a missing resource gives a null pixmap, which is returned unpainted.
    QPixmap pixmap = QIcon(QStringLiteral(":/about/%1.svg").arg(m_iconName)).pixmap(QSize(size, size), ratio);
    if (pixmap.isNull())
        return pixmap;
    // Monochrome in the row's style: the symbol's shape filled with the colour or gradient.
    QPainter painter(&pixmap);
    // SourceIn keeps the icon's alpha and replaces its colours with the brush, so a gradient brush
    // shows through the symbol's shape.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRectF(QPointF(0, 0), QSizeF(size, size)), m_style);
    return pixmap;
}

void AboutLink::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = QRectF(rect()).adjusted(4, 2, -4, -2);
    // Translating to the centre, scaling, then translating back makes the hover growth expand
    // evenly from the middle instead of from the top-left corner.
    painter.translate(bounds.center());
    painter.scale(scale(), scale());
    painter.translate(-bounds.center());

    QPainterPath shape;
    shape.addRoundedRect(bounds, 8, 8);
    // The background brush is filled at a tenth of its opacity; the outline is then drawn in the
    // row's brush at full opacity.
    painter.setOpacity(0.1);
    painter.fillPath(shape, m_backgroundStyle);
    painter.setOpacity(1.0);
    painter.setPen(QPen(m_style, 1));
    painter.drawPath(shape);

    const int iconSize = fontMetrics().height() - 4;
    const int textWidth = fontMetrics().horizontalAdvance(text());
    const int total = iconSize + kIconGap + textWidth;
    const QRectF content = bounds.adjusted(kPaddingX, kPaddingY, -kPaddingX, -kPaddingY);
    // The icon and title are centred as a group; when the group is wider than the content, the
    // offset is clamped to 0 and it starts at the content's left edge. For example, a content
    // width of 240 and a total of 200 start it 20 pixels in.
    const qreal left = content.left() + std::max<qreal>(0, (content.width() - total) / 2);
    const QRectF iconRect(left, content.center().y() - iconSize / 2.0, iconSize, iconSize);
    const QRectF textRect(iconRect.right() + kIconGap, content.top(), content.right() - iconRect.right() - kIconGap,
                          content.height());
    const QPixmap icon = tintedIcon(iconSize);

    // The faint shadow under the icon and the title.
    painter.setOpacity(kShadow);
    painter.setPen(Qt::black);
    // The shadow copy uses kShadow both as its opacity and as its offset, so it sits a tenth of a
    // pixel down and to the right.
    painter.drawText(textRect.translated(kShadow, kShadow), Qt::AlignLeft | Qt::AlignVCenter, text());
    painter.setOpacity(1.0);
    painter.drawPixmap(iconRect.topLeft(), icon);
    painter.setPen(QPen(m_style, 1));
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, text());
}
