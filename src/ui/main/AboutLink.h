#pragma once

#include <QAbstractButton>
#include <QBrush>
#include <QUrl>

// One row of the About page: a rounded 280-pixel button with an icon and a title in the row's
// colour (or gradient), which grows by 5 % while the pointer is over it and asks for its address
// when clicked.
class AboutLink : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int kWidth = 280;
    static constexpr qreal kHoverScale = 1.05;

    AboutLink(const QString &title, const QString &iconName, const QUrl &url, const QBrush &style,
              const QBrush &backgroundStyle, QWidget *parent = nullptr);

    QUrl url() const { return m_url; }
    QString iconName() const { return m_iconName; }
    bool hovering() const { return m_hovering; }
    // The scale the label is painted at now.
    qreal scale() const { return m_hovering ? kHoverScale : 1.0; }

    QSize sizeHint() const override;

signals:
    void linkActivated(const QUrl &url);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QPixmap tintedIcon(int size) const;

    QString m_iconName;
    QUrl m_url;
    QBrush m_style;
    QBrush m_backgroundStyle;
    bool m_hovering = false;
};
