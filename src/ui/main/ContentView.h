#pragma once

#include "core/system/ContentViewTab.h"

#include <QMap>
#include <QPointer>
#include <QWidget>

#include <functional>

class QPushButton;
class QStackedWidget;
class SidebarView;

// The main window's content: the sidebar, a divider and the pane of the selected tab. Every pane but
// the problem report is made once and kept, so a pane keeps its state across tab switches; the
// problem report is made afresh each time its tab is shown. Panes not built yet are placeholders
// until their owners install them with setPane().
class ContentView : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMinimumWidth = 864;
    static constexpr int kMinimumHeight = 558;

    explicit ContentView(ContentViewTab initialTab = ContentViewTab::main, QWidget *parent = nullptr);

    ContentViewTab localSelectedTab() const { return m_localSelectedTab; }
    // Follows the application's selection; the same tab again changes nothing.
    void setSelectedTab(ContentViewTab tab);

    // Replaces the tab's pane (not the send-report tab); the view takes ownership.
    void setPane(ContentViewTab tab, QWidget *pane);
    // Builds the tab's pane when the tab is first shown; the view takes ownership of what it returns.
    void setPaneFactory(ContentViewTab tab, std::function<QWidget *()> factory);
    QWidget *pane(ContentViewTab tab) const;
    // The pane currently shown.
    QWidget *visiblePane() const;

    // Makes the problem-report pane each time its tab is shown (a placeholder when none is set).
    void setSendReportFactory(std::function<QWidget *()> factory) { m_sendReportFactory = std::move(factory); }

    SidebarView *sidebar() const { return m_sidebar; }
    QPushButton *checkForUpdateButton() const { return m_checkForUpdate; }

signals:
    // The user chose a tab in the sidebar (or the report button).
    void localSelectedTabChanged(ContentViewTab tab);
    // The pointer entered (true) or left (false) the content.
    void hoveringChanged(bool hovering);
    void checkForUpdateRequested();

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showPane(ContentViewTab tab);
    void placeCheckForUpdateButton();
    static QWidget *makePlaceholder(ContentViewTab tab);

    ContentViewTab m_localSelectedTab;
    SidebarView *m_sidebar;
    QStackedWidget *m_panes;
    QPushButton *m_checkForUpdate;
    QMap<ContentViewTab, QPointer<QWidget>> m_paneByTab;
    QPointer<QWidget> m_sendReportPane;
    std::function<QWidget *()> m_sendReportFactory;
    QMap<ContentViewTab, std::function<QWidget *()>> m_paneFactoryByTab;
};
