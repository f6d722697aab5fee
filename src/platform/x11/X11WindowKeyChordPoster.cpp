#include "platform/x11/X11WindowKeyChordPoster.h"

#include "platform/x11/EwmhConnection.h"
#include "platform/x11/HeldModifierKeys.h"
#include "platform/x11/XcbReply.h"

#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <optional>

namespace {

struct KeySymbolsFree {
    void operator()(xcb_key_symbols_t *symbols) const { xcb_key_symbols_free(symbols); }
};
using KeySymbols = std::unique_ptr<xcb_key_symbols_t, KeySymbolsFree>;

std::optional<xcb_keycode_t> keycodeOf(xcb_key_symbols_t *symbols, xcb_keysym_t keysym)
{
    // A malloc'ed list ended by XCB_NO_SYMBOL; the first entry is the usual key.
    std::unique_ptr<xcb_keycode_t, XcbFree> codes(xcb_key_symbols_get_keycode(symbols, keysym));
    if (!codes || codes.get()[0] == XCB_NO_SYMBOL)
        return std::nullopt;
    return codes.get()[0];
}

// So the server has the events before we report them posted.
bool roundTrip(xcb_connection_t *c)
{
    XcbReply<xcb_get_input_focus_reply_t> sync(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    return sync != nullptr;
}

} // namespace

X11WindowKeyChordPoster::X11WindowKeyChordPoster(const QByteArray &displayName) : m_x(displayName) {}

X11WindowKeyChordPoster::~X11WindowKeyChordPoster() = default;

bool X11WindowKeyChordPoster::postKeyChord(const std::vector<Keysym> &keysyms)
{
    if (!m_x->isValid())
        return false;
    xcb_connection_t *c = m_x->connection();
    // Read afresh: the user may have switched layouts since the last chord.
    KeySymbols symbols(xcb_key_symbols_alloc(c));
    if (!symbols)
        return false;
    std::vector<xcb_keycode_t> codes;
    for (const Keysym keysym : keysyms) {
        if (const auto code = keycodeOf(symbols.get(), keysym))
            codes.push_back(*code);
    }
    if (codes.empty())
        return false;
    {
        // The keys of the shortcut that started us may still be down: Control+V must not arrive as
        // Control+Alt+Shift+V.
        const LiftedModifiers lifted(c, readModifierKeys(c).held, codes);
        for (const auto code : codes)
            xcb_test_fake_input(c, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        for (auto it = codes.rbegin(); it != codes.rend(); ++it)
            xcb_test_fake_input(c, XCB_KEY_RELEASE, *it, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }
    return roundTrip(c);
}

bool X11WindowKeyChordPoster::keyOtherThanModifierHeld()
{
    if (!m_x->isValid())
        return false;
    xcb_connection_t *c = m_x->connection();
    const ModifierKeys modifiers = readModifierKeys(c);
    XcbReply<xcb_query_keymap_reply_t> keys(xcb_query_keymap_reply(c, xcb_query_keymap(c), nullptr));
    if (!keys)
        return false;
    for (int code = 8; code < 256; ++code) {
        if ((keys->keys[code / 8] & (1 << (code % 8))) && !modifiers.codes.count(xcb_keycode_t(code)))
            return true;
    }
    return false;
}

bool X11WindowKeyChordPoster::postKeyEvent(Keysym keysym, bool pressed)
{
    if (!m_x->isValid())
        return false;
    xcb_connection_t *c = m_x->connection();
    KeySymbols symbols(xcb_key_symbols_alloc(c));
    if (!symbols)
        return false;
    const auto code = keycodeOf(symbols.get(), keysym);
    if (!code)
        return false;
    xcb_test_fake_input(c, pressed ? XCB_KEY_PRESS : XCB_KEY_RELEASE, *code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    return roundTrip(c);
}
