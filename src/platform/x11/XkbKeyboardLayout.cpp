/*
 * Answers keyboard layout questions from the XKB keymap held by the shared X11 input connection:
 * key texts, the list of groups and the current group. It can also lock a chosen group on the
 * server.
 */
#include "platform/x11/XkbKeyboardLayout.h"

#include "platform/x11/X11InputConnection.h"
#include "platform/x11/X11KeyCodeTable.h"
#include "platform/x11/XkbInclude.h"

std::unique_ptr<KeyboardLayout> KeyboardLayout::create()
{
    return std::make_unique<XkbKeyboardLayout>(X11InputConnection::shared());
}

XkbKeyboardLayout::XkbKeyboardLayout(std::shared_ptr<X11InputConnection> connection)
    : m_connection(std::move(connection))
{
}

bool XkbKeyboardLayout::isAvailable() const
{
    return m_connection && !m_connection->isBroken() && m_connection->keymap().isValid();
}

std::optional<QString> XkbKeyboardLayout::characters(std::uint16_t keyCode, ModifierFlags::Flags flags) const
{
    if (!isAvailable())
        return std::nullopt;
    // Only the first X key code listed for the platform key code is used.
    const auto xKeys = X11KeyCodeTable::xKeyCodes(keyCode);
    if (xKeys.empty())
        return std::nullopt;
    std::uint16_t modifiers = X11KeyCodeTable::xModifierMask(flags);
    // capsLock is added as the core Lock bit on top of xModifierMask's result.
    if (flags & ModifierFlags::capsLock)
        modifiers |= X11KeyCodeTable::kLockMask;
    return m_connection->keymap().textInCurrentGroup(xKeys.front(), modifiers);
}

std::optional<InputSource> XkbKeyboardLayout::currentInputSource() const
{
    if (!isAvailable())
        return std::nullopt;
    const auto &keymap = m_connection->keymap();
    const int group = keymap.currentGroup();
    const auto names = keymap.groupNames();
    // A group index past the end of the name list gets an empty name.
    return InputSource{group, group < names.size() ? names.at(group) : QString()};
}

QList<InputSource> XkbKeyboardLayout::enabledInputSources() const
{
    QList<InputSource> sources;
    if (!isAvailable())
        return sources;
    const auto names = m_connection->keymap().groupNames();
    for (int i = 0; i < names.size(); ++i)
        sources.append(InputSource{i, names.at(i)});
    return sources;
}

bool XkbKeyboardLayout::selectInputSource(const InputSource &source)
{
    // Indices outside the current group list are rejected before any request is sent.
    if (!isAvailable() || source.index < 0 || source.index >= m_connection->keymap().groupNames().size())
        return false;
    xcb_connection_t *c = m_connection->connection();
    // Locks the core keyboard's group to source.index (lockGroup is 1) and leaves modifier locks
    // and latches untouched. The method returns true once the request is sent, without waiting for
    // the server.
    xcb_xkb_latch_lock_state(c, XCB_XKB_ID_USE_CORE_KBD, 0, 0, 1, static_cast<std::uint8_t>(source.index), 0, 0, 0);
    xcb_flush(c);
    m_connection->scheduleDrain(); // the flush may have read events into xcb's queue
    return true;
}
