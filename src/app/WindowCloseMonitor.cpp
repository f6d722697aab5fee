#include "app/WindowCloseMonitor.h"

#include <QApplication>
#include <QCloseEvent>
#include <QWidget>

WindowCloseMonitor::WindowCloseMonitor(std::function<void(QWidget *window)> windowWillClose, QObject *parent)
    : QObject(parent), m_windowWillClose(std::move(windowWillClose))
{
    qApp->installEventFilter(this);
}

WindowCloseMonitor::~WindowCloseMonitor()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

bool WindowCloseMonitor::eventFilter(QObject *watched, QEvent *event)
{
    // Only the window's own close event: child widgets get none when their window closes.
    if (event->type() == QEvent::Close && watched->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(watched);
        // Menus, tool tips and other pop-ups close all the time; they are not windows of their own.
        const Qt::WindowType type = widget->windowType();
        const bool ownWindow = type == Qt::Window || type == Qt::Dialog || type == Qt::Tool;
        if (widget->isWindow() && ownWindow && m_windowWillClose)
            m_windowWillClose(widget);
    }
    return false;
}
