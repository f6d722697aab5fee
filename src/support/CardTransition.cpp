#include "support/CardTransition.h"

#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QWidget>

#include <cmath>

CardTransition::CardTransition(QWidget &card)
    : QObject(&card), m_card(card), m_opacity(new QGraphicsOpacityEffect(&card)),
      m_animation(new QPropertyAnimation(this, "presence", this))
{
    m_opacity->setOpacity(1.0);
    m_card.setGraphicsEffect(m_opacity);
    m_animation->setDuration(kDurationMs);
    // Finished or cut short: either way the card must end where it was going.
    connect(m_animation, &QAbstractAnimation::stateChanged, this, [this](QAbstractAnimation::State state) {
        if (state == QAbstractAnimation::Stopped && !m_restarting)
            stopped();
    });
}

void CardTransition::setHome(const QRect &home)
{
    m_home = home;
    setPresence(m_presence);
}

void CardTransition::setPresence(qreal presence)
{
    m_presence = presence;
    m_opacity->setOpacity(presence);
    // Out of sight means just above the parent's top edge.
    const int lift = int(std::lround((1.0 - presence) * (m_home.y() + m_home.height())));
    m_card.setGeometry(m_home.translated(0, -lift));
    // The parent draws what lies around the card (its shadow).
    if (QWidget *parent = m_card.parentWidget())
        parent->update();
}

bool CardTransition::isRunning() const
{
    return m_animation->state() == QAbstractAnimation::Running;
}

void CardTransition::enter()
{
    m_leaving = false;
    runTo(1.0);
}

void CardTransition::leave()
{
    m_leaving = true;
    // A leaving card takes no more clicks.
    m_card.setAttribute(Qt::WA_TransparentForMouseEvents, true);
    runTo(0.0);
}

void CardTransition::runTo(qreal presence)
{
    m_restarting = true;
    m_animation->stop();
    m_restarting = false;
    m_animation->setEasingCurve(presence > m_presence ? QEasingCurve::OutCubic : QEasingCurve::InCubic);
    m_animation->setStartValue(m_presence);
    m_animation->setEndValue(presence);
    m_animation->start();
}

void CardTransition::stopped()
{
    if (!m_leaving) {
        setPresence(1.0);
        return;
    }
    m_card.hide();
    m_card.deleteLater();
}
