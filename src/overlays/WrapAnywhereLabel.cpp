/*
 * A QLabel that lays its own text out with QTextLayout in layOut(), breaking at word boundaries or
 * anywhere. Sizing and painting both call layOut(), so the measured lines match the drawn ones.
 * Margins count contents margins plus margin() on each side.
 */
#include "overlays/WrapAnywhereLabel.h"

#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

WrapAnywhereLabel::WrapAnywhereLabel(QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QSizeF WrapAnywhereLabel::layOut(QTextLayout &layout, qreal width) const
{
    QString content = text();
    // QTextLayout takes one paragraph, so newlines become line separators to still force breaks
    // inside it.
    content.replace(QLatin1Char('\n'), QChar::LineSeparator);
    layout.setText(content);
    layout.setFont(font());
    QTextOption option(alignment() & Qt::AlignHorizontal_Mask);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    qreal y = 0;
    qreal widest = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // A width of zero or less is raised to 1, so lines are still created, roughly one
        // character each.
        line.setLineWidth(std::max<qreal>(width, 1));
        line.setPosition(QPointF(0, y));
        y += line.height();
        widest = std::max(widest, line.naturalTextWidth());
    }
    layout.endLayout();
    return {widest, y};
}

int WrapAnywhereLabel::horizontalMargins() const
{
    const QMargins m = contentsMargins();
    return m.left() + m.right() + 2 * margin();
}

int WrapAnywhereLabel::verticalMargins() const
{
    const QMargins m = contentsMargins();
    return m.top() + m.bottom() + 2 * margin();
}

int WrapAnywhereLabel::heightForWidth(int width) const
{
    QTextLayout layout;
    // Text width excludes the margins; the margins are added back to the laid-out height.
    return int(std::ceil(layOut(layout, width - horizontalMargins()).height())) + verticalMargins();
}

QSize WrapAnywhereLabel::sizeHint() const
{
    QTextLayout layout;
    // An unbounded width gives the text's natural width, the widest unwrapped line; the height is
    // then computed for that width.
    const int natural = int(std::ceil(layOut(layout, QWIDGETSIZE_MAX).width())) + horizontalMargins();
    return {natural, heightForWidth(natural)};
}

QSize WrapAnywhereLabel::minimumSizeHint() const
{
    // Any width will do: the text breaks anywhere.
    return {fontMetrics().averageCharWidth() + horizontalMargins(), fontMetrics().height() + verticalMargins()};
}

void WrapAnywhereLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    QTextLayout layout;
    const QSizeF used = layOut(layout, area.width());
    qreal top = area.top();
    // Vertical alignment is applied by shifting the layout's top, since QTextLayout only aligns
    // horizontally; top is the default.
    if (alignment() & Qt::AlignVCenter)
        top += (area.height() - used.height()) / 2;
    else if (alignment() & Qt::AlignBottom)
        top += area.height() - used.height();
    painter.setPen(palette().color(foregroundRole()));
    layout.draw(&painter, QPointF(area.left(), top));
}
