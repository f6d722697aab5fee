/*
 * Builds a list of tab rows from ContentViewTabTitles plus a flat report button, and turns user
 * choices into tabChosen. Each row carries its tab's raw value in Qt::UserRole, which is how a
 * highlighted row is mapped back to a tab. Programmatic moves go through setSelectedTab, which
 * blocks the list's signals.
 */
#include "ui/main/SidebarView.h"

#include "ui/main/ContentViewTabTitles.h"

#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

SidebarView::SidebarView(QWidget *parent)
    : QWidget(parent), m_list(new QListWidget(this)),
      m_reportProblem(new QPushButton(ContentViewTabTitles::reportProblemTitle(), this))
{
    setObjectName(QStringLiteral("sidebar"));
    m_list->setObjectName(QStringLiteral("sidebar-tabs"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setTextElideMode(Qt::ElideRight);
    m_list->setWordWrap(false);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QFont headline = m_list->font();
    // Rows use a font 10% larger than the list's default. Each row is that font's line height plus
    // 16 pixels tall.
    headline.setPointSizeF(headline.pointSizeF() * 1.1);
    m_list->setFont(headline);
    for (const ContentViewTab tab : ContentViewTabTitles::sidebarTabs()) {
        auto *row = new QListWidgetItem(ContentViewTabTitles::title(tab), m_list); // owned by the list
        row->setData(Qt::UserRole, rawValue(tab));
        row->setSizeHint(QSize(row->sizeHint().width(), QFontMetrics(headline).height() + 16));
    }
    // Set before the signal is connected, so building the sidebar emits nothing.
    m_list->setCurrentRow(0);
    connect(m_list, &QListWidget::currentItemChanged, this, [this](QListWidgetItem *current) {
        if (!current)
            return;
        const auto tab = contentViewTabFromRawValue(current->data(Qt::UserRole).toString());
        // An unknown raw value emits nothing, and so does the tab that is already selected.
        if (tab && *tab != m_selectedTab) {
            m_selectedTab = *tab;
            emit tabChosen(*tab);
        }
    });

    m_reportProblem->setObjectName(QStringLiteral("report-problem"));
    m_reportProblem->setFlat(true);
    connect(m_reportProblem, &QPushButton::clicked, this, [this] {
        // The list highlight is cleared first, since the send-report tab has no row.
        setSelectedTab(ContentViewTab::sendreport);
        emit tabChosen(ContentViewTab::sendreport);
    });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 8, 0, 24);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_reportProblem, 0, Qt::AlignLeft);
}

void SidebarView::setSelectedTab(ContentViewTab tab)
{
    m_selectedTab = tab;
    // Blocking the list keeps currentItemChanged from turning this programmatic move into a
    // tabChosen.
    const QSignalBlocker blocker(m_list);
    if (tab == ContentViewTab::sendreport) {
        m_list->clearSelection();
        m_list->setCurrentItem(nullptr);
        return;
    }
    // A tab without a row gives -1, which clears the current row.
    const qsizetype row = ContentViewTabTitles::sidebarTabs().indexOf(tab);
    m_list->setCurrentRow(int(row));
}
