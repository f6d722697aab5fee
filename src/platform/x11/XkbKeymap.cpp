/*
 * Wraps xkbcommon's keymap and state for the X core keyboard. load builds the keymap, a state that
 * follows the server, and a scratch state. updateState keeps the followed state in step with XKB
 * state notifications. Text lookups run on the scratch state, so they never disturb the followed
 * one.
 */
#include "platform/x11/XkbKeymap.h"

#include "platform/x11/XkbInclude.h"

#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

void XkbKeymap::Deleter::operator()(xkb_context *p) const
{
    xkb_context_unref(p);
}
void XkbKeymap::Deleter::operator()(xkb_keymap *p) const
{
    xkb_keymap_unref(p);
}
void XkbKeymap::Deleter::operator()(xkb_state *p) const
{
    xkb_state_unref(p);
}

// xkb_context_new may fail; load then returns false and isValid stays false.
XkbKeymap::XkbKeymap() : m_context(xkb_context_new(XKB_CONTEXT_NO_FLAGS)) {}

XkbKeymap::~XkbKeymap() = default;

bool XkbKeymap::load(xcb_connection_t *connection, std::int32_t deviceId)
{
    if (!m_context || deviceId < 0)
        return false;
    std::unique_ptr<xkb_keymap, Deleter> keymap(
        xkb_x11_keymap_new_from_device(m_context.get(), connection, deviceId, XKB_KEYMAP_COMPILE_NO_FLAGS));
    if (!keymap)
        return false;
    std::unique_ptr<xkb_state, Deleter> state(xkb_x11_state_new_from_device(keymap.get(), connection, deviceId));
    std::unique_ptr<xkb_state, Deleter> scratch(xkb_state_new(keymap.get()));
    if (!state || !scratch)
        return false;
    // The three objects are committed only after all of them succeeded, so a failed reload keeps
    // the previous keymap.
    m_keymap = std::move(keymap);
    m_state = std::move(state);
    m_scratch = std::move(scratch);
    return true;
}

void XkbKeymap::updateState(const xcb_xkb_state_notify_event_t &event)
{
    if (!m_state)
        return;
    xkb_state_update_mask(m_state.get(), event.baseMods, event.latchedMods, event.lockedMods,
                          static_cast<xkb_layout_index_t>(event.baseGroup),
                          static_cast<xkb_layout_index_t>(event.latchedGroup), event.lockedGroup);
}

std::optional<QString> XkbKeymap::textFor(xcb_keycode_t key, std::uint16_t modifiers, int group) const
{
    if (!m_scratch)
        return std::nullopt;
    // Lock (Caps Lock) is a locked modifier; the others count as held.
    const xkb_mod_mask_t lock = modifiers & XCB_MOD_MASK_LOCK;
    // Only the eight core modifier bits count. Example: modifiers 0x03 (Shift and Lock) become
    // depressed 0x01 and locked 0x02. The group is passed as the locked layout.
    xkb_state_update_mask(m_scratch.get(), modifiers & 0xff & ~lock, 0, lock, 0, 0,
                          static_cast<xkb_layout_index_t>(group));
    char buffer[64];
    const int size = xkb_state_key_get_utf8(m_scratch.get(), key, buffer, sizeof buffer);
    if (size <= 0)
        return std::nullopt;
    // The returned size can exceed the buffer, so at most 63 bytes are read: the part that fits
    // before the terminator.
    return QString::fromUtf8(buffer, std::min<int>(size, sizeof buffer - 1));
}

std::optional<QString> XkbKeymap::text(xcb_keycode_t key, std::uint16_t coreState) const
{
    // Example: core state 0x2001 gives modifiers 0x01 and group 1.
    return textFor(key, coreState & 0xff, (coreState >> 13) & 0x3);
}

std::optional<QString> XkbKeymap::textInCurrentGroup(xcb_keycode_t key, std::uint16_t modifiers) const
{
    return textFor(key, modifiers, currentGroup());
}

int XkbKeymap::currentGroup() const
{
    if (!m_state)
        return 0;
    return static_cast<int>(xkb_state_serialize_layout(m_state.get(), XKB_STATE_LAYOUT_EFFECTIVE));
}

QStringList XkbKeymap::groupNames() const
{
    QStringList names;
    if (!m_keymap)
        return names;
    const xkb_layout_index_t count = xkb_keymap_num_layouts(m_keymap.get());
    for (xkb_layout_index_t i = 0; i < count; ++i) {
        const char *name = xkb_keymap_layout_get_name(m_keymap.get(), i);
        // A layout without a name is called Layout N, counting from 1.
        names.append(name ? QString::fromUtf8(name) : QStringLiteral("Layout %1").arg(i + 1));
    }
    return names;
}

bool XkbKeymap::capsLockOn() const
{
    if (!m_state)
        return false;
    // Caps counts only while it is locked in the server-following state, not while it is merely
    // held.
    return xkb_state_mod_name_is_active(m_state.get(), XKB_MOD_NAME_CAPS, XKB_STATE_MODS_LOCKED) > 0;
}
