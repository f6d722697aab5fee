#include "platform/WindowShapes.h"

#include "platform/x11/X11WindowShapes.h"

std::unique_ptr<WindowShapes> WindowShapes::create()
{
    return std::make_unique<X11WindowShapes>();
}
