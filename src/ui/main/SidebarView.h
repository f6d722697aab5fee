#pragma once

#include "core/system/ContentViewTab.h"

#include <QWidget>

class QListWidget;
class QPushButton;

// The main window's sidebar: one row per tab (the send-report tab has none) and a
// "Report Problem" button at the bottom that selects the send-report tab.
class SidebarView : public QWidget {
    Q_OBJECT

public:
    explicit SidebarView(QWidget *parent = nullptr);

    ContentViewTab selectedTab() const { return m_selectedTab; }
    // Moves the highlight; emits nothing.
    void setSelectedTab(ContentViewTab tab);

    QListWidget *list() const { return m_list; }
    QPushButton *reportProblemButton() const { return m_reportProblem; }

signals:
    // The user chose a row or the report button.
    void tabChosen(ContentViewTab tab);

private:
    QListWidget *m_list;
    QPushButton *m_reportProblem;
    ContentViewTab m_selectedTab = ContentViewTab::main;
};
