#pragma once

#include <xcb/xcb.h>

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>

struct xkb_context;
struct xkb_keymap;
struct xkb_state;
struct xcb_xkb_state_notify_event_t;

// The core keyboard's XKB keymap and state as the server has them, through xkbcommon: what a key
// types for a given modifier state, the layouts (groups) and the current one.
class XkbKeymap {
public:
    XkbKeymap();
    ~XkbKeymap();
    XkbKeymap(const XkbKeymap &) = delete;
    XkbKeymap &operator=(const XkbKeymap &) = delete;

    // (Re)reads keymap and state from the server (at start and after the keymap changed).
    bool load(xcb_connection_t *connection, std::int32_t deviceId);
    bool isValid() const { return m_keymap != nullptr; }

    void updateState(const xcb_xkb_state_notify_event_t &event);

    // The text the key types with the core state of an event: modifiers in bits 0-7, group in 13-14.
    std::optional<QString> text(xcb_keycode_t key, std::uint16_t coreState) const;
    // The same in the current group with `modifiers` (core mask) held.
    std::optional<QString> textInCurrentGroup(xcb_keycode_t key, std::uint16_t modifiers) const;

    int currentGroup() const;
    QStringList groupNames() const;
    bool capsLockOn() const;

private:
    std::optional<QString> textFor(xcb_keycode_t key, std::uint16_t modifiers, int group) const;

    struct Deleter {
        void operator()(xkb_context *p) const;
        void operator()(xkb_keymap *p) const;
        void operator()(xkb_state *p) const;
    };
    std::unique_ptr<xkb_context, Deleter> m_context;
    std::unique_ptr<xkb_keymap, Deleter> m_keymap;
    std::unique_ptr<xkb_state, Deleter> m_state;   // follows the server
    std::unique_ptr<xkb_state, Deleter> m_scratch; // for lookups with other modifiers
};
