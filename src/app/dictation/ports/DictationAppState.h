#pragma once

#include "app/dictation/ports/DictationShortcut.h"

#include <QUuid>

#include <optional>

// The fields of the app-wide state that the dictation flow reads and writes.
class DictationAppState {
public:
    virtual ~DictationAppState() = default;

    virtual bool internetAvailable() const = 0;

    virtual std::optional<QUuid> lastGloballyInitiatedRequestID() const = 0;
    virtual void setLastGloballyInitiatedRequestID(const std::optional<QUuid> &id) = 0;
    virtual std::optional<QUuid> lastGloballyCancelledRequestID() const = 0;
    virtual void setLastGloballyCancelledRequestID(const std::optional<QUuid> &id) = 0;

    virtual std::optional<DictationShortcut> currentlyActiveUserShortcut() const = 0;
    // Setting none also clears the floating button's menu shortcut.
    virtual void setCurrentlyActiveUserShortcut(const std::optional<DictationShortcut> &shortcut) = 0;
    virtual std::optional<DictationShortcut> floatingButtonMenuShortcut() const = 0;

    // Forgets the last error shown, so the first error of a new dictation is shown even if repeated.
    virtual void clearLastKnownErrorLocalizedDescription() = 0;
};
