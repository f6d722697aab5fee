#pragma once

#include <cstdint>
#include <memory>
#include <vector>

// Posts a synthetic key chord (as if typed) to whatever window has the keyboard focus.
class KeyChordPoster {
public:
    using Keysym = std::uint32_t;

    virtual ~KeyChordPoster() = default;

    // Presses the keys in order and releases them in reverse order (e.g. Control_L, a).
    // Keys the keyboard map cannot produce are skipped; false when nothing could be posted.
    virtual bool postKeyChord(const std::vector<Keysym> &keysyms) = 0;
    // One press or release of the key that types `keysym`, for sequences that need pauses between
    // their events. False when the keyboard map cannot produce the key or nothing answers.
    virtual bool postKeyEvent(Keysym keysym, bool pressed) = 0;
    // True while a key other than a modifier is down: the shortcut that asked for a keystroke may still
    // be held, and while it is, its grab takes the keyboard away from the window the keys are meant for.
    virtual bool keyOtherThanModifierHeld() { return false; }

    static std::unique_ptr<KeyChordPoster> create();
};
