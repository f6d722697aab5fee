#include "platform/WindowSystem.h"

#include "platform/x11/X11WindowSystem.h"

std::unique_ptr<WindowSystem> WindowSystem::create(QObject *parent)
{
    return std::make_unique<X11WindowSystem>(QByteArray(), parent);
}
