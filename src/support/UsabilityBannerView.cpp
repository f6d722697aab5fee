/*
 * Shows one red card for each active permission warning as a stacked column, kept in step with
 * UsabilityManager: every activeWarningsChanged runs rebuild(). rebuild() keeps the cards whose
 * warnings are still wanted, creates cards for new warnings and hands the removed ones to their
 * CardTransition to leave. layoutCards() gives each card its place as the home rect of its
 * transition. naturalHeight() sizes the banner for its cards and for any card still leaving, and
 * placeIn() positions it in the area it was last given. The banner itself paints each card's
 * shadow, with a strength that follows the transition's presence.
 */
#include "support/UsabilityBannerView.h"

#include "core/LogManager.h"
#include "support/CardTransition.h"
#include "support/UsabilityManager.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {
// Creates an unparented warning-sign label; adding it to a layout on the card reparents it to the
// card.
QLabel *triangle()
{
    auto *label = new QLabel(QStringLiteral("\u26A0"));
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(QStringLiteral("usability-triangle"));
    label->setStyleSheet(QStringLiteral("color: #ffd60a; font-size: 16px; background: transparent;"));
    return label;
}
} // namespace

// The padding serves as the card's outer margin, as the spacing between the message row and the
// button, and as the row's side inset.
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
    // The row gets extra padding on both sides, so the message sits two paddings in from the
    // card's edges.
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
    // 28 × 1.2 = 33.6, rounded to a 34 px high button.
    m_button->setFixedHeight(int(std::lround(baseHeight * 1.2)));
    m_button->setMinimumWidth(0);
    // The Ignored width policy lets the layout make the button as narrow as the card, instead of
    // as wide as the full help text; elideButtonText() then fits the text.
    m_button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_button->setStyleSheet(QStringLiteral("QPushButton { background: #007aff; color: white; border: none; "
                                           "border-radius: 6px; padding: 0 8px; }"));
    // The tooltip keeps the full help text that the button label may cut.
    m_button->setToolTip(UsabilityWarnings::helpText(warning));
    column->addWidget(m_button);
    connect(m_button, &QPushButton::clicked, this, [this] { emit helpRequested(m_warning); });
    // The width is not final yet; resizeEvent elides the text again at the real width.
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
    // The text is derived from the full help text every time, so a card that grows again gets back
    // text cut earlier.
    m_button->setText(m_button->fontMetrics().elidedText(UsabilityWarnings::helpText(m_warning), Qt::ElideRight, room));
}

UsabilityBannerView::UsabilityBannerView(UsabilityManager &manager,
                                         std::function<void(UsabilityWarning)> openTutorialFor, int usabilityPadding,
                                         QWidget *parent)
    : QWidget(parent), m_manager(manager), m_openTutorialFor(std::move(openTutorialFor)), m_padding(usabilityPadding)
{
    setObjectName(QStringLiteral("usability-banner"));
    // Connected before the first rebuild, so every change after construction reaches the banner.
    connect(&m_manager, &UsabilityManager::activeWarningsChanged, this, &UsabilityBannerView::rebuild);
    // The cards there from the start are simply there; later changes are animated.
    rebuild();
    m_animate = true;
}

QList<UsabilityWarningView *> UsabilityBannerView::cards() const
{
    QList<UsabilityWarningView *> views;
    // Views that were already destroyed are left out.
    for (const Card &card : m_cards)
        if (card.view)
            views.append(card.view);
    return views;
}

int UsabilityBannerView::cardHeight(QWidget &card, int width) const
{
    // Cards with word-wrapped text report a height for a given width; others fall back to their
    // size hint.
    return card.hasHeightForWidth() ? card.heightForWidth(width) : card.sizeHint().height();
}

int UsabilityBannerView::naturalHeight(int width) const
{
    // Cards are inset by the padding on both sides: width 400 with padding 8 gives 384.
    const int inner = std::max(0, width - 2 * m_padding);
    int bottom = 0;
    for (const Card &card : m_cards)
        if (card.view)
            bottom += (bottom ? m_padding : 0) + cardHeight(*card.view, inner);
    // No live cards gives 0, unless a leaving card still needs its room below.
    int height = bottom ? bottom + 2 * m_padding : 0;
    // A leaving card keeps its room until it is gone.
    for (const QPointer<CardTransition> &leaving : m_leaving)
        if (leaving)
            height = std::max(height, leaving->home().bottom() + 1 + m_padding);
    return height;
}

void UsabilityBannerView::placeIn(const QRect &area)
{
    m_area = area;
    const int height = naturalHeight(area.width());
    // With nothing to show the banner is hidden, but m_area stays, so a later rebuild can place it
    // again.
    if (height == 0) {
        hide();
        return;
    }
    // Shifted down by the padding, as the cards hang a little below the window's top edge.
    setGeometry(area.x(), area.y() + m_padding, area.width(), height);
    // Laid out explicitly as well, because setGeometry sends no resize event when the size did not
    // change.
    layoutCards();
    show();
    raise();
}

void UsabilityBannerView::paintEvent(QPaintEvent *)
{
    // Each card's shadow, drawn here: the cards fade through an effect of their own, and a shadow effect
    // on the banner around theirs would draw them out of place.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const auto shadowOf = [&](const CardTransition &transition) {
        const QWidget &card = transition.card();
        if (!card.isVisible())
            return;
        // The shadow's alpha follows the card's presence: 84 when fully present, 42 at half.
        painter.setBrush(QColor(0, 0, 0, int(std::lround(84 * transition.presence()))));
        // One pixel larger on every side, with radius 7 around a card of radius 6, so a thin dark
        // rim shows around the card.
        painter.drawRoundedRect(QRectF(card.geometry()).adjusted(-1, -1, 1, 1), 7, 7);
    };
    // Leaving cards' shadows are painted first, then those of the current cards.
    for (const QPointer<CardTransition> &leaving : m_leaving)
        if (leaving)
            shadowOf(*leaving);
    for (const Card &card : m_cards)
        if (card.transition)
            shadowOf(*card.transition);
}

void UsabilityBannerView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutCards();
}

void UsabilityBannerView::layoutCards()
{
    // The same inner width as in naturalHeight(), so the laid-out heights match the banner's
    // height.
    const int inner = std::max(0, width() - 2 * m_padding);
    int y = m_padding;
    for (const Card &card : m_cards) {
        // A card whose view or transition is gone takes no slot and leaves no gap.
        if (!card.view || !card.transition)
            continue;
        const int height = cardHeight(*card.view, inner);
        // The card's place is given to its transition rather than set on the card directly.
        card.transition->setHome(QRect(m_padding, y, inner, height));
        y += height + m_padding;
    }
}

void UsabilityBannerView::rebuild()
{
    const QList<UsabilityWarning> wanted = m_manager.sortedActiveWarnings();
    QList<UsabilityWarning> shown;
    for (const Card &card : m_cards)
        shown.append(card.warning);
    // The manager emits even when nothing changed; an identical ordered list ends here without any
    // layout or log line.
    if (wanted == shown)
        return;

    QList<Card> kept;
    for (const Card &card : m_cards) {
        if (wanted.contains(card.warning)) {
            kept.append(card);
        } else if (card.transition) {
            if (m_animate) {
                // The leaving card is tracked until destroyed, so its room and shadow stay during
                // its exit.
                m_leaving.append(card.transition);
                card.transition->leave();
            } else {
                delete card.view;
            }
        }
    }
    // Rebuilt in the wanted order, from kept cards and new ones.
    m_cards.clear();
    for (const UsabilityWarning warning : wanted) {
        const auto old =
            std::find_if(kept.begin(), kept.end(), [warning](const Card &c) { return c.warning == warning; });
        if (old != kept.end()) {
            m_cards.append(*old);
            continue;
        }
        auto *view = new UsabilityWarningView(warning, m_padding, this);
        connect(view, &UsabilityWarningView::helpRequested, this, [this](UsabilityWarning w) {
            if (m_openTutorialFor)
                m_openTutorialFor(w);
        });
        // Once a leaving card is gone, the banner gives its room back.
        connect(
            view, &QObject::destroyed, this,
            [this] {
                // Drops leaving entries whose transition is already gone, then resizes the banner
                // for its last area; queued, so it runs from the event loop after the destruction
                // has finished.
                m_leaving.removeAll(nullptr);
                if (m_area.isValid())
                    placeIn(m_area);
            },
            Qt::QueuedConnection);
        // Every new card gets a transition that drives its presence and its place.
        auto *transition = new CardTransition(*view);
        m_cards.append({warning, view, transition});
        view->show();
        if (m_animate) {
            // Only after construction: a new card starts invisible and enters; cards present at
            // construction appear at once.
            transition->setPresence(0.0);
            transition->enter();
        }
    }
    for (const QPointer<CardTransition> &leaving : m_leaving)
        if (leaving)
            leaving->card().lower();

    QStringList titles;
    for (const UsabilityWarning warning : wanted)
        titles.append(UsabilityWarnings::title(warning));
    LogManager::shared().log(LogLevel::info, QStringLiteral("UsabilityBannerView() - usageManager.activeWarnings: [") +
                                                 titles.join(QStringLiteral(", ")) + u']');
    // With a known area, placeIn() sizes and positions the banner; without one, the cards are only
    // laid out and the banner shows while any card is present or leaving.
    if (m_area.isValid())
        placeIn(m_area);
    else {
        layoutCards();
        setVisible(!m_cards.isEmpty() || !m_leaving.isEmpty());
    }
}
