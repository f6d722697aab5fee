/*
 * Declares the adapter that puts AppState's dictation fields behind the DictationAppState port:
 * connectivity, the last started and cancelled request IDs, the active and floating-button
 * shortcuts and the last error text.
 */
#pragma once

#include "app/dictation/ports/DictationAppState.h"

class AppState;

// The dictation's fields of the application's AppState.
class AppStateDictationAdapter : public DictationAppState {
public:
    explicit AppStateDictationAdapter(AppState &state);

    bool internetAvailable() const override;
    std::optional<QUuid> lastGloballyInitiatedRequestID() const override;
    void setLastGloballyInitiatedRequestID(const std::optional<QUuid> &id) override;
    std::optional<QUuid> lastGloballyCancelledRequestID() const override;
    void setLastGloballyCancelledRequestID(const std::optional<QUuid> &id) override;
    std::optional<DictationShortcut> currentlyActiveUserShortcut() const override;
    // Only the snapshot's row is stored; its other fields are not kept.
    void setCurrentlyActiveUserShortcut(const std::optional<DictationShortcut> &shortcut) override;
    std::optional<DictationShortcut> floatingButtonMenuShortcut() const override;
    void clearLastKnownErrorLocalizedDescription() override;

private:
    // Non-owning reference; the AppState must outlive this adapter.
    AppState &m_state;
};
