/*
 * Owns the single AI results window and its content view. openIntelligenceResultsWindow builds the
 * window once, fills it through setContent and positions it with placeWindow and clampedToScreens.
 * Later calls while it is open only replace the content. An application-wide event filter notices
 * the window's Close event, which returns the application to idle and clears both pointers. While
 * the window is active, the same filter passes key presses inside it to the view.
 */
#include "ui/ai/IntelligenceResultsController.h"

#include "ui/ai/IntelligenceResultsActions.h"
#include "ui/ai/IntelligenceResultsView.h"

#include "core/LogManager.h"
#include "core/UserDefaults.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

IntelligenceResultsController::IntelligenceResultsController(IntelligenceViewModel &catalogue,
                                                             IntelligenceResultsActions &actions,
                                                             UserDefaults &defaults, QString windowTitle,
                                                             QObject *parent)
    : QObject(parent), m_catalogue(catalogue), m_actions(actions), m_defaults(defaults),
      m_windowTitle(std::move(windowTitle))
{
    // Installed on the application rather than the window, so key presses aimed at any child of
    // the window pass through here, and the filter exists before any window does.
    qApp->installEventFilter(this);
}

IntelligenceResultsController::~IntelligenceResultsController()
{
    // The application may already be gone here; the window pointer is null once a close has
    // deleted the window, and deleting null does nothing.
    if (qApp)
        qApp->removeEventFilter(this);
    delete m_window.data();
}

IntelligenceResultsView *IntelligenceResultsController::view() const
{
    return m_view;
}

void IntelligenceResultsController::setContent(const QString &text)
{
    // The old view is deleted first so only one view sits in the layout; an open window is
    // required.
    delete m_view.data();
    m_view = new IntelligenceResultsView(text, m_catalogue, m_actions, m_defaults, m_window);
    m_window->layout()->addWidget(m_view);
}

void IntelligenceResultsController::openIntelligenceResultsWindow(const QString &text)
{
    if (m_window) {
        // Same window, title, place and selection; new content.
        setContent(text);
        m_view->setFocus(Qt::OtherFocusReason);
        m_window->raise();
        m_window->activateWindow();
        return;
    }
    auto *window = new QWidget(nullptr, Qt::Window);
    // The window is deleted when closed, and the QPointer then reads null, so the next open builds
    // a new one.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setObjectName(QStringLiteral("intelligence-results-window"));
    window->setWindowTitle(m_windowTitle);
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    m_window = window;
    setContent(text);
    // Sized to its content before placing, so without a stored frame the clamping still starts
    // from a sensible size.
    window->adjustSize();
    placeWindow();
    window->show();
    window->raise();
    window->activateWindow();
    m_view->setFocus(Qt::OtherFocusReason);
}

void IntelligenceResultsController::placeWindow()
{
    QRect frame = m_window->geometry();
    if (const auto stored = m_defaults.rect(QString::fromLatin1(kFrameKey)))
        frame = stored->toRect();
    if (m_defaults.boolValue(QString::fromLatin1(kAtCursorKey))) {
        // The window's lower-left corner at the pointer.
        const QPoint pointer = QCursor::pos();
        // Only the position changes; the size stays that of the stored frame or of the content.
        frame.moveBottomLeft(pointer);
    }
    QList<QRect> areas;
    for (const QScreen *screen : QGuiApplication::screens())
        areas.append(screen->availableGeometry());
    m_window->setGeometry(clampedToScreens(frame, areas));
}

QRect IntelligenceResultsController::clampedToScreens(const QRect &frame, const QList<QRect> &availableAreas)
{
    if (availableAreas.isEmpty())
        return frame;
    QRect best = availableAreas.first();
    // Starting below zero lets the first area win when the frame overlaps none, since later zero
    // overlaps are not greater.
    qint64 bestOverlap = -1;
    for (const QRect &area : availableAreas) {
        const QRect overlap = area.intersected(frame);
        // Computed in 64 bits so width times height of large areas cannot overflow an int.
        const qint64 size = overlap.isValid() ? qint64(overlap.width()) * overlap.height() : 0;
        if (size > bestOverlap) {
            bestOverlap = size;
            best = area;
        }
    }
    // Example: an area at 0,0 of 1920x1080 and a frame at 1800,900 of 400x300. The size fits;
    // right 2199 moves to 1919, giving left 1520; bottom 1199 moves to 1079, giving top 780.
    QRect result(frame.topLeft(), frame.size().boundedTo(best.size()));
    if (result.right() > best.right())
        result.moveRight(best.right());
    if (result.bottom() > best.bottom())
        result.moveBottom(best.bottom());
    if (result.left() < best.left())
        result.moveLeft(best.left());
    if (result.top() < best.top())
        result.moveTop(best.top());
    return result;
}

void IntelligenceResultsController::closeIntelligenceResultsWindow()
{
    // The return to idle runs even with no open window; close() then sends the Close event that
    // the filter turns into the cleanup below.
    m_actions.setupMenuWithMainMenu();
    if (m_window)
        m_window->close();
}

void IntelligenceResultsController::intelligenceResultViewControllerWillClose()
{
    LogManager::shared().log(LogLevel::info, QStringLiteral("intelligenceResultViewControllerWillClose() - window ") +
                                                 m_windowTitle + QStringLiteral(" will close, performing cleanup"));
    m_actions.setupMenuWithMainMenu();
    // Clearing both pointers makes the next open build a new window.
    m_window.clear();
    m_view.clear();
}

bool IntelligenceResultsController::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_window)
        return false;
    // Returning false lets the close go ahead after the cleanup.
    if (watched == m_window && event->type() == QEvent::Close) {
        intelligenceResultViewControllerWillClose();
        return false;
    }
    // The window's own keys, only while it is the active window.
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType() || !m_view)
        return false;
    if (static_cast<QWidget *>(watched)->window() != m_window || QApplication::activeWindow() != m_window)
        return false;
    // A true result consumes the key, so the focused child widget does not also receive it.
    return m_view->handleKeyEvent(*static_cast<QKeyEvent *>(event));
}
