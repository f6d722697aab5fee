#pragma once

#include <QIcon>
#include <QWidget>

// A picture that fills the space it is given, scaled to fit with its aspect ratio kept.
class TutorialPicture : public QWidget {
    Q_OBJECT

public:
    explicit TutorialPicture(const QString &resource, QWidget *parent = nullptr);

    bool isNull() const { return m_picture.isNull(); }
    QSize sizeHint() const override { return QSize(640, 300); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QIcon m_picture;
};
