/*
 * Opens one toast window per screen and closes them together. Each showOnEveryScreen raises a
 * generation counter and gives every card a close callback bound to that generation, so a card
 * only closes the set it was shown with. Clearing the controller list destroys the windows and
 * emits toastsClosed.
 */
#include "overlays/ODLToastCenter.h"

#include "overlays/ODLToastView.h"
#include "overlays/ODLToastWindowController.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

ODLToastCenter::ODLToastCenter(QObject *parent) : QObject(parent), m_autoCloseInterval(ODLToastView::kAutoCloseInterval)
{
}

ODLToastCenter::~ODLToastCenter() = default;

void ODLToastCenter::removeODLToast()
{
    if (m_controllers.empty())
        return;
    m_controllers.clear();
    emit toastsClosed();
}

void ODLToastCenter::showOnEveryScreen(const ODLToastRequest &request)
{
    // The QPointer makes a callback that runs after the center is gone do nothing.
    const quint64 generation = ++m_generation;
    QPointer<ODLToastCenter> self(this);
    const auto closeAll = [self, generation] {
        if (self)
            self->closeToast(generation);
    };
    const auto screens = QGuiApplication::screens();
    for (QScreen *screen : screens) {
        auto controller = std::make_unique<ODLToastWindowController>(request, screen, closeAll, m_autoCloseInterval);
        controller->showWindow();
        m_controllers.push_back(std::move(controller));
    }
    emit toastsShown(int(screens.size()));
}

void ODLToastCenter::closeToast(quint64 generation)
{
    // A card of an earlier toast (its window already on its way out) closes nothing newer.
    if (generation != m_generation)
        return;
    removeODLToast();
}
