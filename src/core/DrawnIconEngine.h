#pragma once

#include <QIconEngine>
#include <QPixmap>

#include <functional>
#include <map>

// An icon drawn by code, each size when it is first asked for: setting it costs nothing, and a window
// or the tray draws only the sizes it shows.
class DrawnIconEngine final : public QIconEngine {
public:
    using Draw = std::function<QPixmap(int side)>;
    DrawnIconEngine(QString key, QList<int> sizes, Draw draw);

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;
    // QIcon owns the copy it asks for.
    QIconEngine *clone() const override;
    QString key() const override { return m_key; }

private:
    const QString m_key;
    const QList<int> m_sizes;
    const Draw m_draw;
    std::map<int, QPixmap> m_drawn;
};
