#include "platform/x11/HeldModifierKeys.h"

#include "platform/x11/XcbReply.h"

#include <xcb/xtest.h>

#include <algorithm>

namespace {

constexpr int kLockModifierIndex = 1;

void fakeKey(xcb_connection_t *c, bool press, xcb_keycode_t code)
{
    xcb_test_fake_input(c, press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
}

} // namespace

ModifierKeys readModifierKeys(xcb_connection_t *c)
{
    const auto modCookie = xcb_get_modifier_mapping(c);
    const auto keysCookie = xcb_query_keymap(c);
    XcbReply<xcb_get_modifier_mapping_reply_t> mods(xcb_get_modifier_mapping_reply(c, modCookie, nullptr));
    XcbReply<xcb_query_keymap_reply_t> keys(xcb_query_keymap_reply(c, keysCookie, nullptr));

    ModifierKeys result;
    if (!mods)
        return result;
    const xcb_keycode_t *codes = xcb_get_modifier_mapping_keycodes(mods.get());
    const int perModifier = mods->keycodes_per_modifier;
    for (int modifier = 0; modifier < 8; ++modifier) {
        for (int i = 0; i < perModifier; ++i) {
            const xcb_keycode_t code = codes[modifier * perModifier + i];
            if (code == 0)
                continue;
            result.codes.insert(code);
            const bool down = keys && (keys->keys[code / 8] & (1 << (code % 8)));
            if (down && modifier != kLockModifierIndex &&
                std::find(result.held.begin(), result.held.end(), code) == result.held.end())
                result.held.push_back(code);
        }
    }
    return result;
}

LiftedModifiers::LiftedModifiers(xcb_connection_t *c, std::vector<xcb_keycode_t> held,
                                 const std::vector<xcb_keycode_t> &keep)
    : m_c(c), m_lifted(std::move(held))
{
    std::erase_if(m_lifted, [&keep](xcb_keycode_t code) { return std::ranges::find(keep, code) != keep.end(); });
    for (const xcb_keycode_t code : m_lifted)
        fakeKey(m_c, false, code);
}

LiftedModifiers::~LiftedModifiers()
{
    for (const xcb_keycode_t code : m_lifted)
        fakeKey(m_c, true, code);
}
