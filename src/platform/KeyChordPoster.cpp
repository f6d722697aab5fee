#include "platform/KeyChordPoster.h"

#include "platform/x11/X11WindowKeyChordPoster.h"

std::unique_ptr<KeyChordPoster> KeyChordPoster::create()
{
    return std::make_unique<X11WindowKeyChordPoster>();
}
