/*
 * Stores each field and emits its change signal; most setters emit on every call, while the
 * selected tab emits only when it actually changes. The hover flag and the tab are copied into
 * AppStateRealtimeMirror after each write, changed or not. The two shortcut fields are linked:
 * clearing the active shortcut also clears the floating button's menu shortcut, and the completion
 * type and the session picks read from them. The shared instance is created lazily with the
 * application object as its parent.
 */
#include "app/AppState.h"

#include "core/LogManager.h"
#include "core/store/UserShortcut.h"
#include "core/system/AppStateRealtimeMirror.h"
#include "input/SessionShortcutBuilder.h"

#include <QCoreApplication>

namespace {
// The debug description of an optional row: "nil" or "Optional(<row>)".
QString describe(const std::shared_ptr<UserShortcut> &shortcut)
{
    // A null pointer gives "nil"; a row whose description is "X" gives "Optional(X)".
    return shortcut ? QStringLiteral("Optional(") + shortcut->description() + u')' : QStringLiteral("nil");
}
} // namespace

AppState &AppState::shared()
{
    // Created on the first call and parented to the application object, which then owns it.
    static AppState *instance = new AppState(QCoreApplication::instance());
    return *instance;
}

AppState::AppState(QObject *parent) : QObject(parent) {}

void AppState::setLastKnownErrorLocalizedDescription(const std::optional<QString> &text)
{
    m_lastKnownErrorLocalizedDescription = text;
    emit lastKnownErrorLocalizedDescriptionChanged();
}

void AppState::setInternetAvailable(bool available)
{
    // Every update is published, also when the value stays the same.
    m_internetAvailable = available;
    emit internetAvailableChanged(available);
}

void AppState::setLastGloballyInitiatedRequestID(const std::optional<QUuid> &id)
{
    m_lastGloballyInitiatedRequestID = id;
    emit lastGloballyInitiatedRequestIDChanged();
}

void AppState::setLastGloballyCancelledRequestID(const std::optional<QUuid> &id)
{
    m_lastGloballyCancelledRequestID = id;
    emit lastGloballyCancelledRequestIDChanged();
}

void AppState::setIsShowingBanner(bool showing)
{
    m_isShowingBanner = showing;
    emit isShowingBannerChanged(showing);
}

void AppState::setStatusBannerViewMessage(const std::optional<QString> &message)
{
    m_statusBannerViewMessage = message;
    emit statusBannerChanged();
}

void AppState::setStatusBannerViewTimeoutSeconds(const std::optional<double> &seconds)
{
    m_statusBannerViewTimeoutSeconds = seconds;
    emit statusBannerChanged();
}

void AppState::clearStatusBanner()
{
    m_statusBannerViewMessage.reset();
    m_statusBannerViewTimeoutSeconds.reset();
    emit statusBannerChanged();
}

void AppState::setFilesMenuIsProcessing(bool processing)
{
    m_filesMenuIsProcessing = processing;
    emit filesMenuIsProcessingChanged(processing);
}

void AppState::setHotKeyEditorViewDidSetup(bool didSetup)
{
    m_hotKeyEditorViewDidSetup = didSetup;
    emit hotKeyEditorViewDidSetupChanged(didSetup);
}

void AppState::setUserIsHoveringContentView(bool hovering)
{
    m_userIsHoveringContentView = hovering;
    emit userIsHoveringContentViewChanged(hovering);
    AppStateRealtimeMirror::shared().setUserIsHoveringContentView(m_userIsHoveringContentView);
}

void AppState::setSelectedContentViewTab(ContentViewTab tab)
{
    // The comparison uses the old value, so it must run before the assignment; the mirror is
    // written either way.
    const bool changed = m_selectedContentViewTab != tab;
    m_selectedContentViewTab = tab;
    if (changed)
        emit selectedContentViewTabChanged(tab);
    AppStateRealtimeMirror::shared().setSelectedContentViewTab(m_selectedContentViewTab);
}

void AppState::setCurrentlyActiveUserShortcut(std::shared_ptr<UserShortcut> shortcut)
{
    // The field is stored, signalled and logged before the cascade, so listeners of
    // currentlyActiveUserShortcutChanged still see the old menu shortcut.
    m_currentlyActiveUserShortcut = std::move(shortcut);
    emit currentlyActiveUserShortcutChanged();
    LogManager::shared().log(LogLevel::info, QStringLiteral("AppState.currentlyActiveUserShortcut: ") +
                                                 describe(m_currentlyActiveUserShortcut));
    if (!m_currentlyActiveUserShortcut)
        setFloatingButtonMenuShortcut(nullptr);
}

void AppState::setFloatingButtonMenuShortcut(std::shared_ptr<UserShortcut> shortcut)
{
    m_floatingButtonMenuShortcut = std::move(shortcut);
    emit floatingButtonMenuShortcutChanged();
    LogManager::shared().log(LogLevel::info, QStringLiteral("AppState.floatingButtonMenuShortcut: ") +
                                                 describe(m_floatingButtonMenuShortcut));
}

std::optional<IntelligenceActionCompletionType> AppState::currentlyActiveIntelligenceActionCompletionType() const
{
    // The menu shortcut takes precedence even when an active shortcut is also set.
    const std::shared_ptr<UserShortcut> &shortcut =
        m_floatingButtonMenuShortcut ? m_floatingButtonMenuShortcut : m_currentlyActiveUserShortcut;
    // No shortcut at all, or one without completion text, gives nullopt.
    if (!shortcut)
        return std::nullopt;
    const std::optional<QString> text = shortcut->intelligenceActionCompletionType();
    if (!text)
        return std::nullopt;
    return fromRawValue<IntelligenceActionCompletionType>(*text);
}

void AppState::activateRecordAndTranscribeShortcut()
{
    // The builder returns null when there is nothing to activate, and then the menu shortcut is
    // left as it was.
    if (auto shortcut = SessionShortcutBuilder::activateRecordAndTranscribeShortcut(m_currentlyActiveUserShortcut))
        setFloatingButtonMenuShortcut(std::move(shortcut));
}

void AppState::activateSessionShortcut(const QString &itemId)
{
    // The same rule holds for the session copy: a null result leaves the menu shortcut unchanged.
    if (auto copy = SessionShortcutBuilder::activateSessionShortcut(m_currentlyActiveUserShortcut, itemId))
        setFloatingButtonMenuShortcut(std::move(copy));
}
