/*
 * Passes each DictationAppState query and setter straight through to the AppState it holds by
 * reference, which must outlive it. Shortcuts cross the boundary as value snapshots. Reads turn
 * the stored UserShortcut row into a DictationShortcut via dictationShortcut, and writes store
 * back only the row the snapshot carries.
 */
#include "app/dictation/adapters/AppStateDictationAdapter.h"

#include "app/AppState.h"
#include "app/dictation/adapters/UserShortcutSnapshot.h"

AppStateDictationAdapter::AppStateDictationAdapter(AppState &state) : m_state(state) {}

bool AppStateDictationAdapter::internetAvailable() const
{
    return m_state.internetAvailable();
}

std::optional<QUuid> AppStateDictationAdapter::lastGloballyInitiatedRequestID() const
{
    return m_state.lastGloballyInitiatedRequestID();
}

void AppStateDictationAdapter::setLastGloballyInitiatedRequestID(const std::optional<QUuid> &id)
{
    m_state.setLastGloballyInitiatedRequestID(id);
}

std::optional<QUuid> AppStateDictationAdapter::lastGloballyCancelledRequestID() const
{
    return m_state.lastGloballyCancelledRequestID();
}

void AppStateDictationAdapter::setLastGloballyCancelledRequestID(const std::optional<QUuid> &id)
{
    m_state.setLastGloballyCancelledRequestID(id);
}

std::optional<DictationShortcut> AppStateDictationAdapter::currentlyActiveUserShortcut() const
{
    return dictationShortcut(m_state.currentlyActiveUserShortcut());
}

void AppStateDictationAdapter::setCurrentlyActiveUserShortcut(const std::optional<DictationShortcut> &shortcut)
{
    // An empty optional clears the active shortcut, and so does a snapshot whose row is null.
    m_state.setCurrentlyActiveUserShortcut(shortcut ? shortcut->row : nullptr);
}

std::optional<DictationShortcut> AppStateDictationAdapter::floatingButtonMenuShortcut() const
{
    return dictationShortcut(m_state.floatingButtonMenuShortcut());
}

void AppStateDictationAdapter::clearLastKnownErrorLocalizedDescription()
{
    // Clearing sets the description to nullopt; this port offers no way to set any other value.
    m_state.setLastKnownErrorLocalizedDescription(std::nullopt);
}
