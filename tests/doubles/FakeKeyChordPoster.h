#pragma once

#include "platform/KeyChordPoster.h"

// Records the chords instead of posting them.
class FakeKeyChordPoster final : public KeyChordPoster {
public:
    std::vector<std::vector<Keysym>> posted;
    bool succeeds = true;

    struct KeyEvent {
        Keysym keysym;
        bool pressed;
    };
    std::vector<KeyEvent> events; // every postKeyEvent() call
    int keyHeldPolls = 0;         // keyOtherThanModifierHeld() answers true this many more times
    int heldQueries = 0;

    bool postKeyChord(const std::vector<Keysym> &keysyms) override
    {
        posted.push_back(keysyms);
        return succeeds;
    }
    bool keyOtherThanModifierHeld() override
    {
        ++heldQueries;
        return keyHeldPolls > 0 && keyHeldPolls-- > 0;
    }
    bool postKeyEvent(Keysym keysym, bool pressed) override
    {
        events.push_back({keysym, pressed});
        return succeeds;
    }
};
