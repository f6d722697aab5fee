#pragma once

#include <QString>

#include <memory>

class UserShortcut;

// One-use shortcuts for the floating button and its menu: UserShortcut objects that belong to no
// context, so they are never saved, fetched or registered. GUI thread.
class SessionShortcutBuilder {
public:
    // Plain voice to text, tap mode, the actions dialog as AI item, pasted; no uuid.
    static std::shared_ptr<UserShortcut> makeRecordAndTranscribeShortcut();
    // Every stored attribute, uuid and binding included.
    static void copyAttributes(const UserShortcut &from, UserShortcut &to);
    // Makes a copy the one-use shortcut for one AI item (or language code).
    static void normalizeSessionCopy(UserShortcut &copy, const QString &itemId);

    // AppState.activateRecordAndTranscribeShortcut() and AppState.activateSessionShortcut(_:): the
    // shortcut to put into the floating button's menu shortcut, or null (logged) when no shortcut
    // is active. The active shortcut itself is never changed.
    static std::shared_ptr<UserShortcut>
    activateRecordAndTranscribeShortcut(const std::shared_ptr<UserShortcut> &currentlyActiveUserShortcut);
    static std::shared_ptr<UserShortcut>
    activateSessionShortcut(const std::shared_ptr<UserShortcut> &currentlyActiveUserShortcut, const QString &itemId);

private:
    SessionShortcutBuilder() = delete;
};
