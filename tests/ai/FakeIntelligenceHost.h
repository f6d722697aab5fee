/*
 * A host double for the executor tests that calls nothing real. Each request from the executor is
 * appended to a public list or counter that tests read afterwards. The public flags
 * hasResultsWindow, sounds and activeType decide what it answers.
 */
#pragma once

#include "ai/IntelligenceHost.h"

#include <QList>
#include <QString>
#include <QStringList>

// Records what the executor asks of the application shell.
class FakeIntelligenceHost : public IntelligenceHost {
public:
    void showOverlay(OverlayType type, bool preserveAppFocus, bool showWhenIdle) override
    {
        // Each entry is the overlay's raw value followed by ',keep' and ',idle' for the flags that
        // are set, e.g. 'intelligizing,idle'.
        overlays.append(rawValue(type) + (preserveAppFocus ? QStringLiteral(",keep") : QString()) +
                        (showWhenIdle ? QStringLiteral(",idle") : QString()));
    }
    void performPastingOnMainThread(const QUuid &runId, const QString &text,
                                    std::function<void(bool)> completion) override
    {
        events.append(QStringLiteral("paste"));
        pasted.append(text);
        pastedRuns.append(runId);
        // Reports success only for non-empty text. It then calls setupMenuWithMainMenu itself, so
        // each paste also counts one return to idle.
        if (completion)
            completion(!text.isEmpty());
        setupMenuWithMainMenu(runId);
    }
    bool openIntelligenceResultsWindow(const QString &text) override
    {
        events.append(QStringLiteral("window"));
        shown.append(text);
        // Returning false lets a test act as a shell without a results window.
        return hasResultsWindow;
    }
    void setupMenuWithMainMenu(const std::optional<QUuid> &) override { ++idles; }
    std::optional<IntelligenceActionCompletionType> currentlyActiveIntelligenceActionCompletionType() const override
    {
        return activeType;
    }
    void switchToPreviousApp(std::function<void()> done) override
    {
        events.append(QStringLiteral("switch"));
        // The switch is held, not finished: a test calls pendingSwitch to signal that the previous
        // app is active.
        pendingSwitch = std::move(done);
    }
    bool soundEnabled() const override { return sounds; }
    void playSound(const QString &name) override { played.append(name); }
    void showError(const AlertError &error) override
    {
        toasts.append(error.localizedDescription);
        toastCodes.append(error.code);
    }
    void copyToClipboard(const QString &text) override { clipboard = text; }

    bool hasResultsWindow = true;
    bool sounds = true;
    std::optional<IntelligenceActionCompletionType> activeType;
    QStringList overlays;
    QStringList events;
    QStringList pasted;
    QList<QUuid> pastedRuns;
    QStringList shown;
    QStringList played;
    QStringList toasts;
    QList<qint64> toastCodes;
    QString clipboard;
    int idles = 0;
    std::function<void()> pendingSwitch;
};
