#pragma once

#include "core/ShortcutAction.h"

#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class UserShortcut;

// What everyone who shows or fires a shortcut row asks of it: the text of its binding, the title of
// its AI item, and what happens when its binding goes down and up. Every path that fires a row goes
// through keyDownAction()/keyUpAction(). GUI thread.
class UserShortcutQueries {
public:
    // The actions that offer hold or tap.
    static const QSet<QString> &holdCapableActionRawValues();

    // "Right Alt", "Alt+Shift+S", "Mouse 2" (the stored "Right"/"⌥⇧S" in this desktop's words); the
    // empty text when the row has no binding.
    static QString displayTitle(const UserShortcut &row);

    // The AI item's title; a row with no known category is answered as an action and stored as one
    // shortly after.
    static std::optional<QString> titleForAIItem(const std::shared_ptr<UserShortcut> &row);

    // The action is fixed from the stored name now; hold and the AI item are read when the closure
    // runs. An unknown name gives a closure that only logs.
    static std::function<void()> keyDownAction(const std::shared_ptr<UserShortcut> &row);
    static std::function<void()> keyUpAction(const std::shared_ptr<UserShortcut> &row);
    // The one dispatch from an action to its handler (the table behind the two closures).
    static void runAction(ShortcutAction action, bool isKeyDown, const std::shared_ptr<UserShortcut> &row);

    // Swift's `capitalized`: the first letter of each word upper case, the others lower case.
    static QString capitalized(const QString &text);

private:
    UserShortcutQueries() = delete;
};
