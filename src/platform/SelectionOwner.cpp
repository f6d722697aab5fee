#include "platform/SelectionOwner.h"

#include "platform/x11/X11SelectionOwner.h"

std::unique_ptr<SelectionOwner> SelectionOwner::create()
{
    return std::make_unique<X11SelectionOwner>();
}
