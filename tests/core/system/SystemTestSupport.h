/*
 * Provides a fixture that installs fakes for the window system, key poster, running applications
 * and file revealer through AppHelpers::installSystemServices before each test. It also clears the
 * remembered window first. Tests change the fakes through the shared pointers that the installed
 * services hold, and keysSet is read through a lambda at each call. logText returns the whole log
 * file, so it also holds lines written earlier in the run.
 */
#pragma once

#include "core/LogManager.h"
#include "core/system/RememberedWindow.h"
#include "core/system/SystemServices.h"
#include "doubles/FakeFileRevealer.h"
#include "doubles/FakeKeyChordPoster.h"
#include "doubles/FakeRunningApplications.h"
#include "doubles/FakeWindowSystem.h"

#include <QCoreApplication>
#include <QFile>

#include <gtest/gtest.h>

// Installs doubles for every desktop facility and records the shell hooks' use.
class SystemFixture : public ::testing::Test {
protected:
    std::shared_ptr<FakeWindowSystem> windows = std::make_shared<FakeWindowSystem>();
    std::shared_ptr<FakeKeyChordPoster> keys = std::make_shared<FakeKeyChordPoster>();
    std::shared_ptr<FakeRunningApplications> processes = std::make_shared<FakeRunningApplications>();
    std::shared_ptr<FakeFileRevealer> revealer = std::make_shared<FakeFileRevealer>();
    // Left as nullopt until a test sets it. The installed lambda reads it at each call, so a
    // change after install takes effect.
    std::optional<std::set<quint16>> keysSet;

    static qint64 ownPid() { return QCoreApplication::applicationPid(); }

    void SetUp() override
    {
        // Clearing first keeps a window id remembered by an earlier test from pointing into the
        // new, empty fakes.
        AppHelpers::forgetRememberedWindow();
        install();
    }

    // Replaces every service at once. Calling it again with a hook reinstalls the same fakes along
    // with that hook, and an empty function installs no settings hook.
    void install(std::function<void()> openSettings = {})
    {
        SystemServices services;
        services.windowSystem = windows;
        services.keyChordPoster = keys;
        services.runningApplications = processes;
        services.fileRevealer = revealer;
        services.openSettings = std::move(openSettings);
        services.keysSet = [this] { return keysSet; };
        AppHelpers::installSystemServices(std::move(services));
    }

    // A window with an owner, a class and a frame.
    static WindowSystem::WindowInfo window(WindowSystem::WindowId id, std::optional<qint64> pid,
                                           QRect frame = {0, 0, 800, 600}, bool ordinary = true)
    {
        WindowSystem::WindowInfo info;
        info.id = id;
        info.pid = pid;
        // Class names come from the id, so window 10 becomes "app10" and "App10", which the log
        // checks match.
        info.wmClassInstance = QStringLiteral("app%1").arg(id);
        info.wmClassName = QStringLiteral("App%1").arg(id);
        info.isOrdinary = ordinary;
        info.frame = frame;
        return info;
    }

    static QString logText()
    {
        // Flushing first puts the latest lines in the file. The whole file is read, so a match may
        // come from an earlier test.
        LogManager::shared().flush();
        QFile file(LogManager::shared().logFilePath());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
};
