#pragma once

#include <QObject>
#include <QRect>

class QGraphicsOpacityEffect;
class QPropertyAnimation;
class QWidget;

// Brings a card in from the top edge of its parent while it fades in, or sends it out the same way
// while it fades out. The card's place is its home; how far it is in is its presence (0 out of sight
// above the parent's top edge and transparent, 1 at home and opaque). A card sent out is deleted at
// the end, also when its animation is cut short; a card brought in ends at home.
class CardTransition : public QObject {
    Q_OBJECT
    Q_PROPERTY(qreal presence READ presence WRITE setPresence)

public:
    static constexpr int kDurationMs = 350;

    // Owned by `card`; the card starts at home and opaque.
    explicit CardTransition(QWidget &card);

    QWidget &card() const { return m_card; }
    QRect home() const { return m_home; }
    void setHome(const QRect &home);
    qreal presence() const { return m_presence; }
    void setPresence(qreal presence);

    void enter();
    void leave();
    bool isLeaving() const { return m_leaving; }
    bool isRunning() const;

private:
    void runTo(qreal presence);
    void stopped();

    QWidget &m_card;
    QGraphicsOpacityEffect *m_opacity;
    QPropertyAnimation *m_animation;
    QRect m_home;
    qreal m_presence = 1.0;
    bool m_leaving = false;
    bool m_restarting = false;
};
