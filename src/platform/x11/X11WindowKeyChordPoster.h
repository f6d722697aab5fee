#pragma once

#include "platform/KeyChordPoster.h"
#include "platform/x11/LazyEwmhConnection.h"

#include <QByteArray>

// KeyChordPoster over XTest: the chord reaches the window that has the keyboard focus.
class X11WindowKeyChordPoster final : public KeyChordPoster {
public:
    explicit X11WindowKeyChordPoster(const QByteArray &displayName = {});
    ~X11WindowKeyChordPoster() override;

    bool postKeyChord(const std::vector<Keysym> &keysyms) override;
    bool postKeyEvent(Keysym keysym, bool pressed) override;
    bool keyOtherThanModifierHeld() override;

private:
    LazyEwmhConnection m_x;
};
