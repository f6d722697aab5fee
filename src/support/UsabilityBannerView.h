#pragma once

#include "support/UsabilityWarning.h"

#include <QFrame>
#include <QPointer>
#include <QWidget>

#include <functional>

class CardTransition;
class QLabel;
class QPushButton;
class UsabilityManager;

// One red card: the warning's message between two yellow triangles, and a blue one-line button.
class UsabilityWarningView : public QFrame {
    Q_OBJECT

public:
    static constexpr double baseHeight = 28;

    UsabilityWarningView(UsabilityWarning warning, int usabilityPadding, QWidget *parent = nullptr);

    UsabilityWarning warning() const { return m_warning; }
    QPushButton *button() const { return m_button; }

signals:
    void helpRequested(UsabilityWarning warning);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void elideButtonText();

    UsabilityWarning m_warning;
    QPushButton *m_button;
};

// The stack of warning cards over the panes, one per active warning in sort order, 8 px apart. A card
// that comes or goes slides in from, or out to, the top edge while it fades.
class UsabilityBannerView : public QWidget {
    Q_OBJECT

public:
    static constexpr int defaultPadding = 8;

    // `openTutorialFor` is the card button's action (the application delegate's).
    UsabilityBannerView(UsabilityManager &manager, std::function<void(UsabilityWarning)> openTutorialFor,
                        int usabilityPadding = defaultPadding, QWidget *parent = nullptr);

    // The cards of the active warnings, in order; not those on their way out.
    QList<UsabilityWarningView *> cards() const;
    // Places the banner at the top of `area` (in the parent's coordinates) at its natural height.
    void placeIn(const QRect &area);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Card {
        UsabilityWarning warning;
        QPointer<UsabilityWarningView> view;
        QPointer<CardTransition> transition;
    };

    void rebuild();
    void layoutCards();
    // The height the cards need at `width`, including those still leaving.
    int naturalHeight(int width) const;
    int cardHeight(QWidget &card, int width) const;

    UsabilityManager &m_manager;
    std::function<void(UsabilityWarning)> m_openTutorialFor;
    int m_padding;
    QList<Card> m_cards;
    QList<QPointer<CardTransition>> m_leaving;
    QRect m_area;
    bool m_animate = false;
};
