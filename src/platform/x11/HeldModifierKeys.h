#pragma once

#include <xcb/xcb.h>

#include <set>
#include <vector>

// The modifier keys of the core keyboard as the X server sees them right now.
struct ModifierKeys {
    // Every key code bound to a modifier.
    std::set<xcb_keycode_t> codes;
    // The modifier keys that are down, Lock keys left out (releasing one would not undo its lock), in the
    // order of the modifier mapping, each once.
    std::vector<xcb_keycode_t> held;
};

ModifierKeys readModifierKeys(xcb_connection_t *c);

// Releases the held modifier keys (other than `keep`) for as long as it lives, so synthetic keys arrive
// without the modifiers the user still holds; presses them again at the end. Nothing is flushed here.
class LiftedModifiers {
public:
    LiftedModifiers(xcb_connection_t *c, std::vector<xcb_keycode_t> held, const std::vector<xcb_keycode_t> &keep = {});
    ~LiftedModifiers();
    LiftedModifiers(const LiftedModifiers &) = delete;
    LiftedModifiers &operator=(const LiftedModifiers &) = delete;

private:
    xcb_connection_t *m_c;
    std::vector<xcb_keycode_t> m_lifted;
};
