#include "platform/x11/X11TextTyper.h"

#include "platform/x11/EwmhConnection.h"
#include "platform/x11/HeldModifierKeys.h"
#include "platform/x11/XcbReply.h"

#include <xcb/xtest.h>
#include <xkbcommon/xkbcommon.h>

#include <QList>

#include <algorithm>
#include <optional>
#include <set>
#include <thread>
#include <unordered_map>
#include <vector>

namespace {

constexpr xcb_keysym_t kNoSymbol = 0;
constexpr xcb_keysym_t kShiftL = 0xffe1;
constexpr xcb_keysym_t kCapsLock = 0xffe5;
constexpr xcb_keysym_t kReturn = 0xff0d;
constexpr xcb_keysym_t kTab = 0xff09;
constexpr std::uint16_t kLockMask = 1 << 1;
// Keys posted between two flushes of the request buffer.
constexpr std::size_t kKeysPerFlush = 128;

// The core keyboard mapping: per key code, keysyms in the core column order (group 1 plain,
// group 1 shifted, group 2 plain, ...).
struct CoreKeymap {
    xcb_keycode_t min = 0;
    xcb_keycode_t max = 0;
    int perCode = 0;
    std::vector<xcb_keysym_t> syms;

    xcb_keysym_t at(xcb_keycode_t code, int column) const
    {
        if (code < min || code > max || column >= perCode)
            return kNoSymbol;
        return syms[std::size_t(code - min) * std::size_t(perCode) + std::size_t(column)];
    }
    bool isEmpty(xcb_keycode_t code) const
    {
        for (int column = 0; column < perCode; ++column) {
            if (at(code, column) != kNoSymbol)
                return false;
        }
        return true;
    }
};

struct Key {
    xcb_keycode_t code = 0;
    bool shift = false;
};

std::optional<CoreKeymap> readKeymap(xcb_connection_t *c)
{
    const xcb_setup_t *setup = xcb_get_setup(c);
    CoreKeymap map;
    map.min = setup->min_keycode;
    map.max = setup->max_keycode;
    const auto cookie = xcb_get_keyboard_mapping(c, map.min, std::uint8_t(map.max - map.min + 1));
    XcbReply<xcb_get_keyboard_mapping_reply_t> reply(xcb_get_keyboard_mapping_reply(c, cookie, nullptr));
    if (!reply || reply->keysyms_per_keycode == 0)
        return std::nullopt;
    map.perCode = reply->keysyms_per_keycode;
    const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(reply.get());
    map.syms.assign(syms, syms + xcb_get_keyboard_mapping_keysyms_length(reply.get()));
    if (map.syms.size() < std::size_t(map.max - map.min + 1) * std::size_t(map.perCode))
        return std::nullopt;
    return map;
}

// What the user holds and has locked right now.
struct KeyboardState {
    std::vector<xcb_keycode_t> heldModifiers;
    std::set<xcb_keycode_t> modifierCodes;
    int group = 0;
    bool capsLock = false;
};

KeyboardState readState(xcb_connection_t *c, xcb_window_t root)
{
    const auto pointerCookie = xcb_query_pointer(c, root);
    ModifierKeys modifiers = readModifierKeys(c);
    XcbReply<xcb_query_pointer_reply_t> pointer(xcb_query_pointer_reply(c, pointerCookie, nullptr));

    KeyboardState state;
    if (pointer) {
        // The core state carries the XKB group in bits 13 and 14.
        state.group = (pointer->mask >> 13) & 3;
        state.capsLock = pointer->mask & kLockMask;
    }
    state.heldModifiers = std::move(modifiers.held);
    state.modifierCodes = std::move(modifiers.codes);
    return state;
}

void fakeKey(xcb_connection_t *c, bool press, xcb_keycode_t code)
{
    xcb_test_fake_input(c, press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
}

bool roundTrip(xcb_connection_t *c)
{
    XcbReply<xcb_get_input_focus_reply_t> sync(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    return sync != nullptr;
}

// The keysym that types the character; NoSymbol for control characters other than line breaks and tabs.
xcb_keysym_t keysymFor(char32_t character)
{
    if (character == U'\n' || character == U'\r')
        return kReturn;
    if (character == U'\t')
        return kTab;
    if (character < 0x20 || (character >= 0x7f && character < 0xa0))
        return kNoSymbol;
    return xkb_utf32_to_keysym(character);
}

} // namespace

X11TextTyper::X11TextTyper(const QByteArray &displayName, std::chrono::milliseconds remapSettle)
    : m_x(std::make_unique<EwmhConnection>(displayName)), m_remapSettle(remapSettle)
{
}

X11TextTyper::~X11TextTyper()
{
    if (!m_x->isValid() || m_remapped.empty())
        return;
    xcb_connection_t *c = m_x->connection();
    const auto map = readKeymap(c);
    const int perCode = map ? map->perCode : 2;
    const std::vector<xcb_keysym_t> empty(std::size_t(perCode), kNoSymbol);
    for (const auto &[code, keysym] : m_remapped) {
        // Leave a key code alone that someone else has remapped since.
        if (map && map->at(code, 0) != keysym)
            continue;
        xcb_change_keyboard_mapping(c, 1, code, std::uint8_t(perCode), empty.data());
    }
    roundTrip(c);
}

bool X11TextTyper::isAvailable() const
{
    return m_x->isValid() && !xcb_connection_has_error(m_x->connection());
}

TextTyper::Result X11TextTyper::typeText(const QString &text)
{
    const QList<uint> characters = text.toUcs4();
    Result result;
    if (!isAvailable()) {
        result.skipped = int(characters.size());
        return result;
    }
    xcb_connection_t *c = m_x->connection();
    const auto map = readKeymap(c);
    if (!map) {
        result.skipped = int(characters.size());
        return result;
    }
    const KeyboardState state = readState(c, m_x->root());

    // Forget remaps someone else has changed since.
    for (auto it = m_remapped.begin(); it != m_remapped.end();) {
        if (map->at(it->first, 0) != it->second)
            it = m_remapped.erase(it);
        else
            ++it;
    }

    // Where each keysym and character sits on the keymap. In a group other than the first the
    // columns cannot be trusted, so then every character goes through a remapped key (whose
    // keysym is the same in every group).
    std::unordered_map<xcb_keysym_t, Key> byKeysym;
    std::unordered_map<char32_t, Key> byCharacter;
    std::optional<xcb_keycode_t> shiftCode;
    std::optional<xcb_keycode_t> capsCode;
    for (int column = 0; column < std::min(2, map->perCode); ++column) {
        for (int code = map->min; code <= map->max; ++code) {
            const xcb_keysym_t keysym = map->at(xcb_keycode_t(code), column);
            if (keysym == kNoSymbol)
                continue;
            if (column == 0 && keysym == kShiftL && !shiftCode)
                shiftCode = xcb_keycode_t(code);
            if (column == 0 && keysym == kCapsLock && !capsCode)
                capsCode = xcb_keycode_t(code);
            const bool ours = m_remapped.count(xcb_keycode_t(code)) > 0;
            if (state.group != 0 && !ours)
                continue;
            if (column == 1 && !shiftCode)
                continue;
            const Key key{xcb_keycode_t(code), column == 1};
            byKeysym.emplace(keysym, key);
            if (const char32_t character = xkb_keysym_to_utf32(keysym); character >= 0x20)
                byCharacter.emplace(character, key);
        }
    }

    // Spare key codes, least recently used first: empty ones, then ours.
    std::vector<xcb_keycode_t> pool;
    for (int code = map->min; code <= map->max; ++code) {
        const auto keycode = xcb_keycode_t(code);
        if (state.modifierCodes.count(keycode))
            continue;
        if (map->isEmpty(keycode) || m_remapped.count(keycode))
            pool.push_back(keycode);
    }
    std::stable_sort(pool.begin(), pool.end(), [this](xcb_keycode_t a, xcb_keycode_t b) {
        const auto useOf = [this](xcb_keycode_t code) {
            const auto it = m_lastUse.find(code);
            return it == m_lastUse.end() ? std::uint64_t(0) : it->second;
        };
        return useOf(a) < useOf(b);
    });
    const auto touch = [this, &pool](xcb_keycode_t code) {
        m_lastUse[code] = ++m_useCounter;
        const auto it = std::find(pool.begin(), pool.end(), code);
        if (it != pool.end())
            std::rotate(it, it + 1, pool.end());
    };

    for (const xcb_keycode_t code : state.heldModifiers)
        fakeKey(c, false, code);
    const bool switchCaps = state.capsLock && capsCode;
    if (switchCaps) {
        fakeKey(c, true, *capsCode);
        fakeKey(c, false, *capsCode);
    }

    std::vector<Key> keys;
    std::map<xcb_keycode_t, xcb_keysym_t> remaps;
    std::set<xcb_keycode_t> usedInBatch;
    const auto flushBatch = [&] {
        if (!remaps.empty()) {
            const bool overwrites = std::any_of(remaps.begin(), remaps.end(),
                                                [this](const auto &remap) { return m_remapped.count(remap.first); });
            if (overwrites) {
                // Keys typed with these codes may still wait in the target's queue; it must read
                // them before their keysyms change.
                const auto due = m_lastKeys + m_remapSettle;
                if (std::chrono::steady_clock::now() < due)
                    std::this_thread::sleep_until(due);
            }
            // One mapping change per run of neighbouring codes; the keysym in both levels, so
            // that neither Shift nor a letter's case rules change what it types.
            auto it = remaps.begin();
            while (it != remaps.end()) {
                const xcb_keycode_t first = it->first;
                std::vector<xcb_keysym_t> syms;
                xcb_keycode_t next = first;
                while (it != remaps.end() && it->first == next) {
                    std::vector<xcb_keysym_t> row(std::size_t(map->perCode), kNoSymbol);
                    row[0] = it->second;
                    if (map->perCode > 1)
                        row[1] = it->second;
                    syms.insert(syms.end(), row.begin(), row.end());
                    m_remapped[it->first] = it->second;
                    ++it;
                    ++next;
                }
                xcb_change_keyboard_mapping(c, std::uint8_t(next - first), first, std::uint8_t(map->perCode),
                                            syms.data());
            }
            roundTrip(c);
            // Each run above reaches the clients as a mapping notice of its own. Xlib forgets the
            // notices that arrive while it is fetching an earlier one's keys, and picks their keys
            // up only when the client handles those notices in turn; a toolkit that translates
            // keys as it queues them (Tk does) would read ours before that, with the old, empty
            // keysyms. Give the clients that moment before the first key.
            std::this_thread::sleep_for(m_remapSettle);
        }
        std::size_t sinceFlush = 0;
        for (const Key &key : keys) {
            if (key.shift)
                fakeKey(c, true, *shiftCode);
            fakeKey(c, true, key.code);
            fakeKey(c, false, key.code);
            if (key.shift)
                fakeKey(c, false, *shiftCode);
            if (++sinceFlush == kKeysPerFlush) {
                xcb_flush(c);
                sinceFlush = 0;
            }
        }
        if (!keys.empty()) {
            roundTrip(c);
            m_lastKeys = std::chrono::steady_clock::now();
        }
        result.typed += int(keys.size());
        keys.clear();
        remaps.clear();
        usedInBatch.clear();
    };

    for (qsizetype i = 0; i < characters.size(); ++i) {
        const auto character = char32_t(characters[i]);
        // A Windows line break is one Return.
        if (character == U'\r' && i + 1 < characters.size() && characters[i + 1] == U'\n') {
            ++result.typed;
            continue;
        }
        const xcb_keysym_t keysym = keysymFor(character);
        if (keysym == kNoSymbol) {
            ++result.skipped;
            continue;
        }
        auto found = byKeysym.find(keysym);
        if (found == byKeysym.end() && character >= 0x20) {
            if (const auto byChar = byCharacter.find(character); byChar != byCharacter.end())
                found = byKeysym.emplace(keysym, byChar->second).first;
        }
        if (found != byKeysym.end()) {
            keys.push_back(found->second);
            usedInBatch.insert(found->second.code);
            if (m_remapped.count(found->second.code) || remaps.count(found->second.code))
                touch(found->second.code);
            continue;
        }
        const auto pick = [&]() -> std::optional<xcb_keycode_t> {
            for (const xcb_keycode_t code : pool) {
                if (!usedInBatch.count(code))
                    return code;
            }
            return std::nullopt;
        };
        auto code = pick();
        if (!code && !keys.empty()) {
            flushBatch();
            code = pick();
        }
        if (!code) {
            ++result.skipped;
            continue;
        }
        // The code's old keysym no longer types anything.
        const auto previous = remaps.count(*code) ? remaps[*code] : m_remapped.count(*code) ? m_remapped[*code] : 0;
        if (previous != kNoSymbol) {
            byKeysym.erase(previous);
            byCharacter.erase(xkb_keysym_to_utf32(previous));
        }
        remaps[*code] = keysym;
        const Key key{*code, false};
        byKeysym[keysym] = key;
        byCharacter[character] = key;
        usedInBatch.insert(*code);
        touch(*code);
        keys.push_back(key);
    }
    flushBatch();

    if (switchCaps) {
        fakeKey(c, true, *capsCode);
        fakeKey(c, false, *capsCode);
    }
    for (const xcb_keycode_t code : state.heldModifiers)
        fakeKey(c, true, code);
    roundTrip(c);
    return result;
}
