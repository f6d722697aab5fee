#include "platform/TextTyper.h"

#include "platform/x11/X11TextTyper.h"

std::unique_ptr<TextTyper> TextTyper::create()
{
    return std::make_unique<X11TextTyper>();
}
