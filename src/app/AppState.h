#pragma once

#include "core/IntelligenceActionCompletionType.h"
#include "core/system/ContentViewTab.h"

#include <QObject>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

class UserShortcut;

// The application-wide dictation and interface state that the dictation flow, the windows and the
// services share. Written on the GUI thread only; each field announces its changes with a signal.
// The selected tab and the hover flag are copied into AppStateRealtimeMirror after every write, for
// the input path that must not touch this object.
class AppState : public QObject {
    Q_OBJECT

public:
    static AppState &shared();

    explicit AppState(QObject *parent = nullptr);

    std::optional<QString> lastKnownErrorLocalizedDescription() const { return m_lastKnownErrorLocalizedDescription; }
    void setLastKnownErrorLocalizedDescription(const std::optional<QString> &text);

    bool internetAvailable() const { return m_internetAvailable; }
    void setInternetAvailable(bool available);

    std::optional<QUuid> lastGloballyInitiatedRequestID() const { return m_lastGloballyInitiatedRequestID; }
    void setLastGloballyInitiatedRequestID(const std::optional<QUuid> &id);
    std::optional<QUuid> lastGloballyCancelledRequestID() const { return m_lastGloballyCancelledRequestID; }
    void setLastGloballyCancelledRequestID(const std::optional<QUuid> &id);

    bool isShowingBanner() const { return m_isShowingBanner; }
    void setIsShowingBanner(bool showing);
    std::optional<QString> statusBannerViewMessage() const { return m_statusBannerViewMessage; }
    void setStatusBannerViewMessage(const std::optional<QString> &message);
    std::optional<double> statusBannerViewTimeoutSeconds() const { return m_statusBannerViewTimeoutSeconds; }
    void setStatusBannerViewTimeoutSeconds(const std::optional<double> &seconds);
    // Hides the banner: clears its message and time-out.
    void clearStatusBanner();

    bool filesMenuIsProcessing() const { return m_filesMenuIsProcessing; }
    void setFilesMenuIsProcessing(bool processing);

    bool hotKeyEditorViewDidSetup() const { return m_hotKeyEditorViewDidSetup; }
    void setHotKeyEditorViewDidSetup(bool didSetup);

    // Mirrored setters: the new value is published, then copied into the mirror under its lock.
    bool userIsHoveringContentView() const { return m_userIsHoveringContentView; }
    void setUserIsHoveringContentView(bool hovering);
    ContentViewTab selectedContentViewTab() const { return m_selectedContentViewTab; }
    void setSelectedContentViewTab(ContentViewTab tab);

    // Every assignment is logged; clearing it also clears the floating button's menu shortcut.
    std::shared_ptr<UserShortcut> currentlyActiveUserShortcut() const { return m_currentlyActiveUserShortcut; }
    void setCurrentlyActiveUserShortcut(std::shared_ptr<UserShortcut> shortcut);
    std::shared_ptr<UserShortcut> floatingButtonMenuShortcut() const { return m_floatingButtonMenuShortcut; }
    void setFloatingButtonMenuShortcut(std::shared_ptr<UserShortcut> shortcut);

    // The floating button menu's picks: a one-use voice-to-text shortcut, or a one-use copy of the
    // active shortcut prepared for an AI item (or language code). Without an active shortcut only
    // an error is logged and the menu shortcut stays as it was.
    void activateRecordAndTranscribeShortcut();
    void activateSessionShortcut(const QString &itemId);

    // From the floating button's menu shortcut when set, else the active shortcut: "paste" or "dialog".
    std::optional<IntelligenceActionCompletionType> currentlyActiveIntelligenceActionCompletionType() const;

signals:
    void lastKnownErrorLocalizedDescriptionChanged();
    void internetAvailableChanged(bool available);
    void lastGloballyInitiatedRequestIDChanged();
    void lastGloballyCancelledRequestIDChanged();
    void isShowingBannerChanged(bool showing);
    void statusBannerChanged();
    void filesMenuIsProcessingChanged(bool processing);
    void hotKeyEditorViewDidSetupChanged(bool didSetup);
    void userIsHoveringContentViewChanged(bool hovering);
    void selectedContentViewTabChanged(ContentViewTab tab);
    void currentlyActiveUserShortcutChanged();
    void floatingButtonMenuShortcutChanged();

private:
    std::optional<QString> m_lastKnownErrorLocalizedDescription;
    bool m_internetAvailable = true;
    std::optional<QUuid> m_lastGloballyInitiatedRequestID;
    std::optional<QUuid> m_lastGloballyCancelledRequestID;
    bool m_isShowingBanner = false;
    std::optional<QString> m_statusBannerViewMessage;
    std::optional<double> m_statusBannerViewTimeoutSeconds;
    bool m_filesMenuIsProcessing = false;
    bool m_hotKeyEditorViewDidSetup = false;
    bool m_userIsHoveringContentView = false;
    ContentViewTab m_selectedContentViewTab = ContentViewTab::main;
    std::shared_ptr<UserShortcut> m_currentlyActiveUserShortcut;
    std::shared_ptr<UserShortcut> m_floatingButtonMenuShortcut;
};
