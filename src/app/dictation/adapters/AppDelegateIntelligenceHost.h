#pragma once

#include "ai/IntelligenceHost.h"

#include <QObject>

#include <chrono>

class AppIntelligenceResults;
class WindowSystem;

// The AI item executor's view of the application: AppDelegate.shared, asked afresh on every call
// (a missing delegate is logged and the step skipped).
class AppDelegateIntelligenceHost : public QObject, public IntelligenceHost {
    Q_OBJECT

public:
    // How long a paste waits for the previous window to come to the front before it goes ahead anyway.
    static constexpr std::chrono::milliseconds kSwitchBackTimeout{2000};

    explicit AppDelegateIntelligenceHost(QObject *parent = nullptr);

    // The AI results window; without one a dialog result goes to the clipboard.
    void setResultsWindow(AppIntelligenceResults *results) { m_results = results; }

    void showOverlay(OverlayType type, bool preserveAppFocus, bool showWhenIdle) override;
    void performPastingOnMainThread(const QUuid &runId, const QString &text,
                                    std::function<void(bool)> completion) override;
    bool openIntelligenceResultsWindow(const QString &text) override;
    void setupMenuWithMainMenu(const std::optional<QUuid> &runId) override;
    std::optional<IntelligenceActionCompletionType> currentlyActiveIntelligenceActionCompletionType() const override;
    void switchToPreviousApp(std::function<void()> done) override;
    bool soundEnabled() const override;
    void playSound(const QString &name) override;
    void showError(const AlertError &error) override;
    void copyToClipboard(const QString &text) override;

private:
    AppIntelligenceResults *m_results = nullptr;
};
