#include "support/UsabilityBannerView.h"

#include "core/LogManager.h"
#include "support/UsabilityManager.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

#include <cmath>

namespace {
QLabel *triangle()
{
    auto *label = new QLabel(QStringLiteral("\u26A0"));
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(QStringLiteral("usability-triangle"));
    label->setStyleSheet(QStringLiteral("color: #ffd60a; font-size: 16px; background: transparent;"));
    return label;
}
} // namespace

UsabilityWarningView::UsabilityWarningView(UsabilityWarning warning, int padding, QWidget *parent)
    : QFrame(parent), m_warning(warning), m_button(new QPushButton(this))
{
    setObjectName(QStringLiteral("usability-warning-card"));
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("#usability-warning-card { background: #ff3b30; border-radius: 6px; }"));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(padding);

    auto *row = new QHBoxLayout;
    row->setSpacing(padding);
    row->setContentsMargins(padding, 0, padding, 0);
    auto *message = new QLabel(UsabilityWarnings::message(warning));
    message->setObjectName(QStringLiteral("usability-warning-message"));
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);
    message->setAlignment(Qt::AlignCenter);
    message->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    row->addWidget(triangle());
    row->addWidget(message, 1);
    row->addWidget(triangle());
    column->addLayout(row);

    m_button->setObjectName(QStringLiteral("usability-warning-button"));
    m_button->setFlat(true);
    m_button->setCursor(Qt::PointingHandCursor);
    m_button->setFixedHeight(int(std::lround(baseHeight * 1.2)));
    m_button->setMinimumWidth(0);
    m_button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_button->setStyleSheet(QStringLiteral("QPushButton { background: #007aff; color: white; border: none; "
                                           "border-radius: 6px; padding: 0 8px; }"));
    m_button->setToolTip(UsabilityWarnings::helpText(warning));
    column->addWidget(m_button);
    connect(m_button, &QPushButton::clicked, this, [this] { emit helpRequested(m_warning); });
    elideButtonText();
}

void UsabilityWarningView::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    elideButtonText();
}

void UsabilityWarningView::elideButtonText()
{
    // One line only: a help text longer than the card is cut.
    const int room = std::max(0, m_button->width() - 16);
    m_button->setText(m_button->fontMetrics().elidedText(UsabilityWarnings::helpText(m_warning), Qt::ElideRight, room));
}

UsabilityBannerView::UsabilityBannerView(UsabilityManager &manager,
                                         std::function<void(UsabilityWarning)> openTutorialFor, int usabilityPadding,
                                         QWidget *parent)
    : QWidget(parent), m_manager(manager), m_openTutorialFor(std::move(openTutorialFor)), m_padding(usabilityPadding),
      m_column(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("usability-banner"));
    m_column->setContentsMargins(m_padding, m_padding, m_padding, m_padding);
    m_column->setSpacing(m_padding);
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(QColor(0, 0, 0, 84));
    shadow->setBlurRadius(2);
    shadow->setOffset(0, 0);
    setGraphicsEffect(shadow);
    connect(&m_manager, &UsabilityManager::activeWarningsChanged, this, &UsabilityBannerView::rebuild);
    rebuild();
}

QList<UsabilityWarningView *> UsabilityBannerView::cards() const
{
    return findChildren<UsabilityWarningView *>(Qt::FindDirectChildrenOnly);
}

void UsabilityBannerView::placeIn(const QRect &area)
{
    m_area = area;
    if (m_shown.isEmpty()) {
        hide();
        return;
    }
    const int height = heightForWidth(area.width()) > 0 ? heightForWidth(area.width()) : sizeHint().height();
    // Shifted down by the padding, as the cards hang a little below the window's top edge.
    setGeometry(area.x(), area.y() + m_padding, area.width(), height);
    show();
    raise();
}

void UsabilityBannerView::rebuild()
{
    const QList<UsabilityWarning> wanted = m_manager.sortedActiveWarnings();
    if (wanted == m_shown)
        return;
    m_shown = wanted;
    for (UsabilityWarningView *card : cards())
        delete card;
    for (const UsabilityWarning warning : wanted) {
        auto *card = new UsabilityWarningView(warning, m_padding, this);
        connect(card, &UsabilityWarningView::helpRequested, this, [this](UsabilityWarning w) {
            if (m_openTutorialFor)
                m_openTutorialFor(w);
        });
        m_column->addWidget(card);
    }
    QStringList titles;
    for (const UsabilityWarning warning : wanted)
        titles.append(UsabilityWarnings::title(warning));
    LogManager::shared().log(LogLevel::info, QStringLiteral("UsabilityBannerView() - usageManager.activeWarnings: [") +
                                                 titles.join(QStringLiteral(", ")) + u']');
    if (m_area.isValid())
        placeIn(m_area);
    else
        setVisible(!wanted.isEmpty());
}
