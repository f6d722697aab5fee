/*
 * Keeps one stacked page per sidebar tab in m_paneByTab, each starting as a label. setPane swaps a
 * page in at its old index, and setPaneFactory delays building a page until its tab is shown.
 * showPane is the only path that changes the shown page: it records the tab, drops any
 * problem-report pane, builds the report afresh or runs a pending factory, and shows the Check for
 * Update button only on About. A sidebar choice goes through showPane and then emits
 * localSelectedTabChanged, while setSelectedTab from outside updates the sidebar and the pane
 * without emitting it.
 */
#include "ui/main/ContentView.h"

#include "core/Localization.h"
#include "ui/main/ContentViewTabTitles.h"
#include "ui/main/SidebarView.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>

ContentView::ContentView(ContentViewTab initialTab, QWidget *parent)
    : QWidget(parent), m_localSelectedTab(initialTab), m_sidebar(new SidebarView(this)),
      m_panes(new QStackedWidget(this)), m_checkForUpdate(new QPushButton(localized("Check for Update"), this))
{
    setObjectName(QStringLiteral("content-view"));
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    m_sidebar->setFixedWidth(ContentViewTabTitles::sidebarWidth());
    m_panes->setObjectName(QStringLiteral("panes"));
    m_panes->setMinimumHeight(kMinimumHeight);

    for (const ContentViewTab tab : ContentViewTabTitles::sidebarTabs()) {
        QWidget *placeholder = makePlaceholder(tab);
        m_panes->addWidget(placeholder);
        m_paneByTab.insert(tab, placeholder);
    }

    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::VLine);
    divider->setFrameShadow(QFrame::Sunken);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_sidebar);
    layout->addWidget(divider);
    layout->addWidget(m_panes, 1);

    m_checkForUpdate->setObjectName(QStringLiteral("check-for-update"));
    // The button is a child that is not in the layout; it is positioned by hand and floats over
    // the panes.
    m_checkForUpdate->raise();
    connect(m_checkForUpdate, &QPushButton::clicked, this, &ContentView::checkForUpdateRequested);

    connect(m_sidebar, &SidebarView::tabChosen, this, [this](ContentViewTab tab) {
        // Choosing the tab already shown neither rebuilds the problem report nor emits the signal.
        if (tab == m_localSelectedTab)
            return;
        showPane(tab);
        emit localSelectedTabChanged(tab);
    });
    setMouseTracking(true);
    m_sidebar->setSelectedTab(initialTab);
    // showPane is called directly here because m_localSelectedTab already holds initialTab, and
    // the check in setSelectedTab would skip it.
    showPane(initialTab);
}

QWidget *ContentView::makePlaceholder(ContentViewTab tab)
{
    // The label has no parent until the stacked widget's addWidget takes it.
    auto *label = new QLabel(ContentViewTabTitles::title(tab)); // parented when added to the stack
    label->setObjectName(ContentViewTabTitles::paneIdentity(tab));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

void ContentView::setSelectedTab(ContentViewTab tab)
{
    if (tab == m_localSelectedTab)
        return;
    m_sidebar->setSelectedTab(tab);
    showPane(tab);
}

void ContentView::showPane(ContentViewTab tab)
{
    m_localSelectedTab = tab;
    if (m_sendReportPane) {
        // Leaving the problem report discards it with its state.
        m_panes->removeWidget(m_sendReportPane);
        // deleteLater lets the pane live until control returns to the event loop, and the QPointer
        // is cleared right away so pane() returns null.
        m_sendReportPane->deleteLater();
        m_sendReportPane.clear();
    }
    if (tab == ContentViewTab::sendreport) {
        // Without a factory, the report tab shows a placeholder label carrying the same object
        // name.
        QWidget *pane = m_sendReportFactory ? m_sendReportFactory() : makePlaceholder(tab);
        pane->setObjectName(ContentViewTabTitles::paneIdentity(tab));
        pane->setContentsMargins(14, 24, 14, 20);
        m_sendReportPane = pane;
        m_panes->addWidget(pane);
        m_panes->setCurrentWidget(pane);
    } else {
        // take() removes the factory, so it runs only the first time the tab is shown.
        if (const auto factory = m_paneFactoryByTab.take(tab))
            setPane(tab, factory());
        // The page may be null if the QPointer was cleared because the widget was deleted
        // elsewhere.
        if (QWidget *pane = m_paneByTab.value(tab))
            m_panes->setCurrentWidget(pane);
    }
    m_checkForUpdate->setVisible(tab == ContentViewTab::about);
    placeCheckForUpdateButton();
}

void ContentView::setPane(ContentViewTab tab, QWidget *pane)
{
    if (tab == ContentViewTab::sendreport || !pane)
        return;
    m_paneFactoryByTab.remove(tab);
    QWidget *old = m_paneByTab.value(tab);
    // Inserting at the old page's index keeps the stack in sidebar order; a tab without a page is
    // appended.
    const int index = old ? m_panes->indexOf(old) : m_panes->count();
    m_panes->insertWidget(index, pane);
    m_paneByTab.insert(tab, pane);
    if (old) {
        m_panes->removeWidget(old);
        old->deleteLater();
    }
    // The new page becomes current only for the selected tab; otherwise the page shown stays as it
    // is.
    if (m_localSelectedTab == tab)
        m_panes->setCurrentWidget(pane);
}

void ContentView::setPaneFactory(ContentViewTab tab, std::function<QWidget *()> factory)
{
    if (tab == ContentViewTab::sendreport || !factory)
        return;
    // For the selected tab the page is built at once, since showPane will not run for it again
    // until the user switches away and back.
    if (m_localSelectedTab == tab) {
        setPane(tab, factory());
        return;
    }
    m_paneFactoryByTab.insert(tab, std::move(factory));
}

QWidget *ContentView::pane(ContentViewTab tab) const
{
    if (tab == ContentViewTab::sendreport)
        return m_sendReportPane;
    return m_paneByTab.value(tab);
}

QWidget *ContentView::visiblePane() const
{
    return m_panes->currentWidget();
}

void ContentView::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    emit hoveringChanged(true);
}

void ContentView::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    emit hoveringChanged(false);
}

void ContentView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeCheckForUpdateButton();
}

void ContentView::placeCheckForUpdateButton()
{
    // Bottom-right corner, above the panes.
    m_checkForUpdate->adjustSize();
    const QSize size = m_checkForUpdate->sizeHint();
    // The button sits 16 pixels from the right edge and 24 from the bottom; adjustSize runs first
    // so that a translated label's width is current.
    m_checkForUpdate->move(width() - size.width() - 16, height() - size.height() - 24);
    // Raising the button again keeps it above sibling widgets created after it, such as the
    // divider.
    m_checkForUpdate->raise();
}
