#pragma once

#include "support/UsabilityWarning.h"

#include <QFrame>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QVBoxLayout;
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

// The stack of warning cards over the panes, one per active warning in sort order, 8 px apart.
class UsabilityBannerView : public QWidget {
    Q_OBJECT

public:
    static constexpr int defaultPadding = 8;

    // `openTutorialFor` is the card button's action (the application delegate's).
    UsabilityBannerView(UsabilityManager &manager, std::function<void(UsabilityWarning)> openTutorialFor,
                        int usabilityPadding = defaultPadding, QWidget *parent = nullptr);

    QList<UsabilityWarningView *> cards() const;
    // Places the banner at the top of `area` (in the parent's coordinates) at its natural height.
    void placeIn(const QRect &area);

private:
    void rebuild();

    UsabilityManager &m_manager;
    std::function<void(UsabilityWarning)> m_openTutorialFor;
    int m_padding;
    QVBoxLayout *m_column;
    QList<UsabilityWarning> m_shown;
    QRect m_area;
};
