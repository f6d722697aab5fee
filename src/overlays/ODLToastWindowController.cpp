#include "overlays/ODLToastWindowController.h"

#include "core/AppConstants.h"
#include "overlays/ODLToastView.h"

#include <QPainterPath>
#include <QRegion>
#include <QScreen>
#include <QVBoxLayout>

namespace {
constexpr int kCornerRadius = 6;

QRegion roundedRegion(const QSize &size)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), kCornerRadius, kCornerRadius);
    return QRegion(path.toFillPolygon().toPolygon());
}
} // namespace

void ODLToastWindowController::DeleteLater::operator()(QWidget *window) const
{
    window->hide();
    window->deleteLater();
}

ODLToastWindowController::ODLToastWindowController(const ODLToastRequest &request, QScreen *screen,
                                                   std::function<void()> closeAll,
                                                   std::chrono::milliseconds autoCloseInterval)
    : m_window(new QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                        Qt::WindowDoesNotAcceptFocus | Qt::X11BypassWindowManagerHint))
{
    // Above the floating button and every other window kept above the rest: those are managed
    // windows that the window manager stacks in its "above" layer, in the order they were last
    // raised, while a window it does not manage stays over all of them, however often they are
    // raised again. Such a window is also never given the focus and keeps exactly its place.
    // Shown without activation: the user keeps typing where they were.
    m_window->setAttribute(Qt::WA_ShowWithoutActivating);
    m_window->setAttribute(Qt::WA_X11DoNotAcceptFocus);
    m_window->setFocusPolicy(Qt::NoFocus);
    m_window->setWindowTitle(AppConstants::appNameWithVersion());
    m_window->setWindowOpacity(kWindowOpacity);
    m_window->setObjectName(QStringLiteral("ODLToastWindow"));

    m_card = new ODLToastView(request, m_window.get());
    m_card->setCloseHandler(std::move(closeAll));
    m_card->setAutoCloseInterval(autoCloseInterval);
    auto *layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_card);

    const QRect frame = frameFor(screen ? screen->geometry() : QRect());
    if (screen)
        m_window->setScreen(screen);
    m_window->setFixedSize(frame.size());
    m_window->move(frame.topLeft());
    m_window->setMask(roundedRegion(frame.size()));
}

ODLToastWindowController::~ODLToastWindowController() = default;

void ODLToastWindowController::showWindow()
{
    m_window->show();
    m_window->raise();
}

QRect ODLToastWindowController::frameFor(const QRect &screenGeometry)
{
    const QSize size(ODLToastView::kWidth, ODLToastView::kHeight);
    return QRect(QPoint(screenGeometry.x() + (screenGeometry.width() - size.width()) / 2,
                        screenGeometry.y() + (screenGeometry.height() - size.height()) / 2),
                 size);
}
