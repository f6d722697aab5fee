#pragma once

#include "core/system/ContentViewTab.h"

#include <QMainWindow>

class ContentView;

// The application's one main window: its content is the sidebar of tabs and the panes.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit MainWindow(ContentViewTab initialTab = ContentViewTab::main, QWidget *parent = nullptr);

    ContentView *contentView() const { return m_contentView; }

private:
    ContentView *m_contentView;
};
