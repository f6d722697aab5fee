#pragma once

#include "core/IntelligenceActionCompletionType.h"
#include "core/OverlayType.h"
#include "core/alerts/AlertError.h"

#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

// What the AI item executor needs of the application shell. The shell implements it on its
// delegate; tests give a double.
class IntelligenceHost {
public:
    virtual ~IntelligenceHost() = default;

    virtual void showOverlay(OverlayType type, bool preserveAppFocus, bool showWhenIdle) = 0;
    // Substitutions, insertion, the stop sound, then the return to idle. `runId` names the run the text
    // belongs to: the request that started it decides the target, and drops it after a cancel.
    virtual void performPastingOnMainThread(const QUuid &runId, const QString &text,
                                            std::function<void(bool success)> completion) = 0;
    // Opens or refreshes the AI results window; false when the application has none.
    virtual bool openIntelligenceResultsWindow(const QString &text) = 0;
    // The return to idle (removes the AI-processing overlay) when the run `runId` is done, or the results
    // window (none). A dictation in flight that the run did not start keeps its state.
    virtual void setupMenuWithMainMenu(const std::optional<QUuid> &runId) = 0;
    // The completion type stored with the floating button's menu shortcut, else the active shortcut.
    virtual std::optional<IntelligenceActionCompletionType> currentlyActiveIntelligenceActionCompletionType() const = 0;
    // Activates the window that was in front before ours; `done` runs once it is active (or the wait gave up).
    virtual void switchToPreviousApp(std::function<void()> done) = 0;
    virtual bool soundEnabled() const = 0;
    virtual void playSound(const QString &name) = 0;
    // A red toast with the error's message (none for the offline error).
    virtual void showError(const AlertError &error) = 0;
    virtual void copyToClipboard(const QString &text) = 0;
};
