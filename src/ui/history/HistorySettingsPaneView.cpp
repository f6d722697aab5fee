/*
 * Builds the History tab's configure button and owns the popup it opens, turning the embedded
 * HistoryPopoverView into a separate popup window. setPresentHistoryPopover places that popup
 * above the button, kept within the screen, and shows it. presentHistoryPopover reads its
 * visibility. An event filter calls the maintenance manager's history clean-up whenever the popup
 * hides.
 */
#include "ui/history/HistorySettingsPaneView.h"

#include "core/Localization.h"
#include "core/store/MaintenanceManager.h"
#include "ui/history/HistoryPopoverView.h"

#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

HistorySettingsPaneView::HistorySettingsPaneView(HistoryListModel &model, MaintenanceManager &maintenance,
                                                 UserDefaults &defaults, QWidget *parent)
    : QWidget(parent), m_maintenance(maintenance), m_configure(new QPushButton(this)),
      m_popover(new HistoryPopoverView(model, maintenance, defaults, this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_configure->setObjectName(QStringLiteral("history-configure"));
    m_configure->setIcon(QIcon::fromTheme(QStringLiteral("preferences-system"),
                                          QApplication::style()->standardIcon(QStyle::SP_FileDialogDetailedView)));
    m_configure->setText(localized("Configure", "Text on button that opens history configuration."));
    m_configure->setToolTip(localized("Configure history", "Help text for a button."));
    layout->addWidget(m_configure);
    // Qt::Popup makes it a top-level window that also closes on a click outside it, so it can hide
    // without setPresentHistoryPopover; the event filter installed next sees those closes too.
    m_popover->setWindowFlags(Qt::Popup);
    m_popover->installEventFilter(this);
    connect(m_configure, &QPushButton::clicked, this, [this] { setPresentHistoryPopover(true); });
}

bool HistorySettingsPaneView::presentHistoryPopover() const
{
    return m_popover->isVisible();
}

void HistorySettingsPaneView::setPresentHistoryPopover(bool present)
{
    if (present == presentHistoryPopover())
        return;
    if (!present) {
        m_popover->close();
        return;
    }
    // Sized first, so the width() and height() used for placement are current.
    m_popover->adjustSize();
    // Above the button, as an arrow on the popup's bottom edge would put it.
    QPoint at = mapToGlobal(QPoint((width() - m_popover->width()) / 2, -m_popover->height()));
    if (const QScreen *screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        // The upper bound never falls below area.left(), so std::clamp gets a valid range even for
        // a popup wider than the screen. Example: area left 0, right 1919, popup 400 wide, x 1700
        // gives 1519.
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - m_popover->width())));
        // Only the top edge is kept on screen; with too little room above, the popup moves down
        // over the button.
        at.setY(std::max(at.y(), area.top()));
    }
    m_popover->move(at);
    m_popover->show();
}

bool HistorySettingsPaneView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_popover && event->type() == QEvent::Hide)
        m_maintenance.historyCleanup();
    return QWidget::eventFilter(watched, event);
}
