#pragma once

#include "app/AppcastItemFwd.h"

#include <QString>

#include <functional>

class SoftwareUpdater;

// What the software updater asks of the application (on the GUI thread).
class SoftwareUpdaterDelegate {
public:
    virtual ~SoftwareUpdaterDelegate() = default;

    virtual void updaterDidFinishLoadingAppcast() = 0;
    // The feed was read and holds nothing newer than this build.
    virtual void updaterDidNotFindUpdate(const QString &error) = 0;
    // The check itself failed (network, HTTP, refused or unreadable feed): nothing is known about updates.
    virtual void updaterCheckDidFail(const QString &reason) = 0;
    // A newer release exists. `immediateInstallHandler` opens its download page; nothing is
    // downloaded or run by the updater itself. Answer true when the delegate takes charge.
    virtual bool willInstallUpdateOnQuit(SoftwareUpdater &updater, const AppcastItem &item,
                                         std::function<void()> immediateInstallHandler) = 0;
};
