#pragma once

#include "platform/KeyChordPoster.h"

// Records the chords instead of posting them.
class FakeKeyChordPoster final : public KeyChordPoster {
public:
    std::vector<std::vector<Keysym>> posted;
    bool succeeds = true;

    bool postKeyChord(const std::vector<Keysym> &keysyms) override
    {
        posted.push_back(keysyms);
        return succeeds;
    }
};
