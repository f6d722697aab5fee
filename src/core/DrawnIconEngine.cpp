/*
 * Implements a QIcon engine that draws each square size on demand with the supplied callback and
 * caches the pixmap by side length. clone() shares the callback but starts with an empty cache.
 */
#include "core/DrawnIconEngine.h"

#include <QPainter>

#include <algorithm>

DrawnIconEngine::DrawnIconEngine(QString key, QList<int> sizes, Draw draw)
    : m_key(std::move(key)), m_sizes(std::move(sizes)), m_draw(std::move(draw))
{
}

void DrawnIconEngine::paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state)
{
    // Painting goes through pixmap(), so it fills the same cache; drawPixmap scales the square
    // pixmap into `rect`.
    painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
}

QPixmap DrawnIconEngine::pixmap(const QSize &size, QIcon::Mode, QIcon::State)
{
    // A non-square request uses the shorter side, never less than 1: 40 x 32 draws a 32-pixel
    // square, and 0 x 0 draws a 1-pixel one.
    const int side = std::max(1, std::min(size.width(), size.height()));
    auto found = m_drawn.find(side);
    if (found == m_drawn.end())
        found = m_drawn.emplace(side, m_draw(side)).first;
    return found->second;
}

QSize DrawnIconEngine::actualSize(const QSize &size, QIcon::Mode, QIcon::State)
{
    const int side = std::min(size.width(), size.height());
    return {side, side};
}

QList<QSize> DrawnIconEngine::availableSizes(QIcon::Mode, QIcon::State)
{
    QList<QSize> sizes;
    for (const int side : m_sizes)
        sizes.append(QSize(side, side));
    return sizes;
}

QIconEngine *DrawnIconEngine::clone() const
{
    return new DrawnIconEngine(m_key, m_sizes, m_draw);
}
