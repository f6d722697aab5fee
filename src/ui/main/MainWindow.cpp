#include "ui/main/MainWindow.h"

#include "ui/main/ContentView.h"

MainWindow::MainWindow(ContentViewTab initialTab, QWidget *parent)
    : QMainWindow(parent), m_contentView(new ContentView(initialTab, this))
{
    setObjectName(QStringLiteral("main-window"));
    setCentralWidget(m_contentView);
    // Closing only hides: the window is kept and brought back by the tray menu or a second launch.
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(ContentView::kMinimumWidth + 96, ContentView::kMinimumHeight + 62);
}
