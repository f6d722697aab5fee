/*
 * Declares the hot-key services over the shared keyboard, mouse and event-tap managers. All twelve
 * virtuals of HotKeyServices are overridden, so none of the base class's empty answers remains.
 */
#pragma once

#include "app/services/HotKeyServices.h"

// HotKeyServices on the hot-key subsystem's shared managers (KeyboardShortcutManager,
// MouseShortcutManager, EventTapManager, the global-shortcut registry).
class InputHotKeyServices : public HotKeyServices {
public:
    void takeEventTap() override;
    void setupKeyboardShortcutManager() override;
    void takeMouseShortcutManager() override;
    void cleanupShortcutsByUserDefaults() override;
    void updateKeysSetFromUserShortcuts() override;
    std::optional<std::set<quint16>> keysSet() const override;
    // Unlike the other overrides, this also keeps state in the base class member.
    void setRecordingCallback(RecordingCallback callback) override;
    void registerEventTap(bool userTriggered) override;
    void deregisterEventTap() override;
    QString displayTitle(const UserShortcut &shortcut) const override;
    std::optional<QString> titleForAIItem(const std::shared_ptr<UserShortcut> &shortcut) const override;
    void runKeyDownAction(const std::shared_ptr<UserShortcut> &shortcut) override;
};
