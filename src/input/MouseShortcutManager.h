#pragma once

#include "platform/InputEvent.h"

#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

class UserShortcut;

// Turns presses and releases of the right, middle and extra mouse buttons into the key-down and
// key-up actions of the rows bound to that button, and writes the pressed button into the row the
// shortcut editor is recording. The primary button is never a shortcut. GUI thread.
class MouseShortcutManager {
public:
    static MouseShortcutManager &shared();

    MouseShortcutManager();
    ~MouseShortcutManager();
    MouseShortcutManager(const MouseShortcutManager &) = delete;
    MouseShortcutManager &operator=(const MouseShortcutManager &) = delete;

    // "Mouse 2": the capitalised word for mouse, a blank and the button number.
    static QString mouseShortcutText(int buttonNumber);

    bool recordMouseShortcut() const { return m_recordMouseShortcut; }
    void setRecordMouseShortcut(bool record) { m_recordMouseShortcut = record; }
    std::shared_ptr<UserShortcut> recordMouseShortcutEditingUserShortcut() const
    {
        return m_recordMouseShortcutEditingUserShortcut;
    }
    void setRecordMouseShortcutEditingUserShortcut(std::shared_ptr<UserShortcut> row)
    {
        m_recordMouseShortcutEditingUserShortcut = std::move(row);
    }

    std::optional<double> tsDown() const;
    std::optional<double> tsUp() const;

    // Each answers whether the event is to be swallowed.
    bool handleLocalMouseDownEvent(const InputEvent &event);
    bool handleGlobalMouseDownEvent(const InputEvent &event);
    // True only for the release of a press that was swallowed.
    bool handleGlobalMouseUpEvent(const InputEvent &event);

    void executeActionForMouseButton(int buttonNumber, bool isKeyDown,
                                     const std::vector<std::shared_ptr<UserShortcut>> &rows);

private:
    bool m_recordMouseShortcut = false;
    std::shared_ptr<UserShortcut> m_recordMouseShortcutEditingUserShortcut;
    // The press and release times and the buttons whose press was kept from the other application.
    mutable std::mutex m_sync;
    std::optional<double> m_tsDown;
    std::optional<double> m_tsUp;
    std::set<int> m_swallowedPresses;
};
