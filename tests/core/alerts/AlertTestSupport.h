/*
 * Provides a gtest fixture for alert tests. It installs AlertHooks backed by the fixture's own
 * fields, so a test can steer what the alerts see and count what they ask for. SetUp clears the
 * never-show-again list and installs the hooks. TearDown installs empty hooks so no lambda
 * outlives the captured this. Helpers run queued events and read the log file.
 */
#pragma once

#include "core/LogManager.h"
#include "core/UserDefaults.h"
#include "core/alerts/AlertHooks.h"
#include "doubles/FakeToastPresenter.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

#include <optional>

// Hooks that record what the alerts ask of the rest of the application.
class AlertFixture : public ::testing::Test {
protected:
    FakeToastPresenter presenter;
    QStringList sounds;
    int logOuts = 0;
    int activations = 0;
    bool soundEnabled = true;
    // When false, the toastPresenter hook returns nullptr, as if no presenter exists.
    bool delegatePresent = true;
    // Read and written through the hooks, so a test can preset or inspect the last error text.
    std::optional<QString> lastMessage;

    void SetUp() override
    {
        // The shared standard settings persist between tests, so a message suppressed earlier
        // could otherwise hide an alert.
        UserDefaults::standard().remove(QStringLiteral("messagesToNeverShowAgain"));
        AlertHooks hooks;
        hooks.toastPresenter = [this]() -> ToastPresenter * { return delegatePresent ? &presenter : nullptr; };
        hooks.lastKnownErrorLocalizedDescription = [this] { return lastMessage; };
        hooks.setLastKnownErrorLocalizedDescription = [this](const QString &message) { lastMessage = message; };
        hooks.soundEnabled = [this] { return soundEnabled; };
        hooks.playSystemSound = [this](const QString &name) { sounds.append(name); };
        hooks.logOut = [this] { ++logOuts; };
        hooks.activateApplication = [this] { ++activations; };
        AppHelpers::installAlertHooks(std::move(hooks));
    }

    // Empty hooks replace lambdas that capture this, since the fixture is destroyed after
    // TearDown.
    void TearDown() override { AppHelpers::installAlertHooks({}); }

    // Runs what showErrorDialog queued.
    static void runQueued()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    // The log file's text so far.
    static QString logText()
    {
        // Flushes first, so lines still buffered are on disk before the file is read.
        LogManager::shared().flush();
        QFile file(LogManager::shared().logFilePath());
        // A log file that does not exist yet reads as empty text.
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll());
    }
};
